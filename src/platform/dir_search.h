// SPDX-License-Identifier: MIT
// Directory search: what the outbound walk, the flow files and the log need
// of the file system. Names are as the directory lists them (any case).
#pragma once

#include <fcntl.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/file_id.h"

namespace quorvel {

/// Which entries a search matches. Linux has no hidden or system attribute;
/// "system" entries here are those that are neither regular files nor
/// directories (FIFOs, sockets, devices).
enum class SearchMask {
  kFilesAndDirectories,  // regular files and directories
  kEverything,           // every entry, special files too
};

struct FoundFile {
  std::string name;  // the last component, as listed
  int64_t size = 0;  // 0 for anything but a regular file
  /// The modification time, Unix seconds; ToLocalTime gives its date where
  /// one is shown (most files found are counted for their size only).
  long long mtime = 0;
  bool is_directory = false;
  bool is_regular = false;
  /// What it is, from the same lookup: whether another name is the same file.
  FileId id;
};

/// Looks up `pattern`, whose last component may hold "*" and "?" (and "*.*"
/// stands for every name); gives the first match in the directory's own
/// order. Without wildcards the path itself is looked up (a trailing "/" is
/// allowed; the name is then the last component). This is how the paths
/// that a flow file lists are looked up, as they stand: symbolic links are
/// followed; a loop, a dangling link or an overlong path give nothing.
std::optional<FoundFile> FindFirst(std::string_view pattern, SearchMask mask, int* error = nullptr);

/// Looks up the paths that flow files list, with the answers of FindFirst,
/// for a whole walk. Flow files list most of their files from a few
/// directories: a path in the directory of the path before is looked up
/// from that directory, kept open (fstatat), so the system does not walk
/// the leading components again for each file; and a wildcard's directory
/// is listed once, its names kept for the later patterns in it.
struct ListedFileFinder {
  ListedFileFinder() = default;
  ListedFileFinder(const ListedFileFinder&) = delete;
  ListedFileFinder& operator=(const ListedFileFinder&) = delete;
  ~ListedFileFinder();

  std::optional<FoundFile> Find(std::string_view pattern, SearchMask mask);

  /// A wildcard's directory whose listing failed part way since the last
  /// call (its names before the failure were matched): true, with the
  /// directory and the errno, until each failure was taken once.
  bool TakeFailure(std::string* dir, int* error);
  /// A listed path that is there but could not be looked up (EACCES, EIO;
  /// not ENOENT, ENOTDIR, ENAMETOOLONG or EINVAL, which mean it adds
  /// nothing): true, with the path and the errno, until each was taken.
  bool TakeReadFailure(std::string* path, int* error);

 private:
  std::optional<FoundFile> Look(std::string_view pattern, SearchMask mask, int* error);
  std::string dir_;      // the directory, through its last "/", of the path before
  int dir_fd_ = -1;      // dir_ opened once a second path in it came
  bool opened_ = false;  // the open was tried
  /// Each wildcard directory's names in the file system's own order.
  std::vector<std::pair<std::string, std::vector<std::string>>> listings_;
  std::vector<std::pair<std::string, int>> failures_;
  std::vector<std::pair<std::string, int>> read_failures_;
};

/// The modification time (Unix seconds) of exactly `path` (from the
/// directory `dir_fd`), "*" and "?" being plain characters. Nothing when
/// it is missing. Here and in every lookup and listing below, a symbolic
/// link at the final name is followed only when it is the running user's
/// or root's (platform/trusted_open.h): another user's link counts as
/// nothing there.
/// With `error`, a lookup that failed for another reason than "not there"
/// sets it, as for FindExact.
std::optional<long long> ModificationTime(const std::string& path, int dir_fd = AT_FDCWD,
                                          int* error = nullptr);

/// Looks up `path` itself: "*" and "?" in it are plain characters (a
/// packet may be named "0001000?.out"). Trusted links are followed. With
/// `error`, a lookup that failed for another reason than "not there"
/// (MeansNotThere: EACCES, EIO, ELOOP) sets it to its errno; another
/// user's link is not there.
std::optional<FoundFile> FindExact(const std::string& path, SearchMask mask, int* error = nullptr);

/// Calls `visit` with the name of every entry of directory `dir` in the file
/// system's own order, "." and ".." included. Returns false, with errno
/// telling why, when the directory cannot be listed (then `visit` was
/// never called) or its listing failed part way (then `visit` saw the names
/// listed before the failure).
bool ListDirectory(const std::string& dir, const std::function<void(std::string_view)>& visit);

/// The names of a directory in the file system's own order, "." and ".."
/// included, in one block of text: a hub's outbound lists hundreds of
/// thousands of names, and a string each would cost twice their bytes.
struct DirectoryNames {
  size_t size() const { return ends_.size(); }
  bool empty() const { return ends_.empty(); }
  std::string_view operator[](size_t i) const {
    const size_t begin = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(text_).substr(begin, ends_[i] - begin);
  }
  void Add(std::string_view name);
  void Clear();

 private:
  std::string text_;
  std::vector<uint32_t> ends_;  // where each name ends in text_
};

/// A directory held open, opened by the link rule, so that its names are
/// listed and its items found from it (openat, fstatat) rather than by
/// their whole paths again.
struct LookupDirectory {
  LookupDirectory() = default;
  LookupDirectory(const LookupDirectory&) = delete;
  LookupDirectory& operator=(const LookupDirectory&) = delete;
  ~LookupDirectory() { Close(); }

  /// Opens `path`; false, with errno telling why, when it cannot be opened
  /// (another user's link counts as no directory there: ENOENT).
  bool Open(const std::string& path);
  /// Opens the directory `name` of `parent`.
  bool OpenIn(const LookupDirectory& parent, const std::string& name);
  /// Lists the names into `names`; 0, or the errno of a listing that
  /// failed part way (the names listed before the failure are kept). Once
  /// a directory per opening.
  int ListNames(DirectoryNames* names);
  void Close();
  /// The descriptor the items are found from; -1 when not open.
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
  void* dir_ = nullptr;  // the DIR of <dirent.h> once listed, owning fd_
};

/// Looks up exactly `name` in `dir` ("*" and "?" are plain characters);
/// trusted links are followed. `error` as for FindExact (a directory that
/// lists but cannot be searched gives EACCES).
std::optional<FoundFile> FindIn(const LookupDirectory& dir, std::string_view name, SearchMask mask,
                                int* error = nullptr);

/// Joins a directory and a name with "/" (no doubled "/").
std::string JoinPath(std::string_view dir, std::string_view name);

/// The last component of a path, ignoring trailing "/".
std::string LastComponent(std::string_view path);

}  // namespace quorvel
