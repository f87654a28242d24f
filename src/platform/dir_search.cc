// SPDX-License-Identifier: MIT
#include "platform/dir_search.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <climits>
#include <cstdint>

#include "platform/timing.h"
#include "platform/trusted_open.h"

namespace quorvel {
namespace {

bool HasWildcard(std::string_view s) {
  for (char c : s)
    if (c == '*' || c == '?') return true;
  return false;
}

bool Matches(const struct stat& st, SearchMask mask) {
  if (mask == SearchMask::kEverything) return true;
  return S_ISREG(st.st_mode) || S_ISDIR(st.st_mode);
}

FoundFile Describe(std::string name, const struct stat& st) {
  FoundFile f;
  f.name = std::move(name);
  f.is_directory = S_ISDIR(st.st_mode);
  f.is_regular = S_ISREG(st.st_mode);
  f.size = f.is_regular ? static_cast<int64_t>(st.st_size) : 0;
  f.mtime = static_cast<long long>(st.st_mtime);
  f.id = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  return f;
}

/// How a name is looked up: a path that a flow file lists is taken as it
/// stands, every other name by the link rule (another user's link counts as
/// nothing there).
enum class Links { kFollowAny, kTrustedOnly };

/// Sets `*error` (when asked) to the errno of a lookup that failed for
/// another reason than "not there"; another user's link is not there.
void NoteLookupError(int error, const UntrustedLink& untrusted, int* noted) {
  if (noted && !untrusted && error != ENOENT && error != ENOTDIR) *noted = error;
}

std::optional<FoundFile> Lookup(const char* path, std::string name, SearchMask mask, Links links,
                                int* error = nullptr) {
  struct stat st;
  if (!*path) return std::nullopt;
  UntrustedLink untrusted;
  const int looked =
      links == Links::kFollowAny ? stat(path, &st) : StatTrusted(AT_FDCWD, path, &st, &untrusted);
  if (looked != 0) NoteLookupError(errno, untrusted, error);
  if (looked != 0 || !Matches(st, mask)) return std::nullopt;
  return Describe(std::move(name), st);
}

/// Opens a directory by the link rule; another user's link counts as no
/// directory there (ENOENT).
int OpenDirectoryFd(int dir_fd, const char* name) {
  UntrustedLink untrusted;
  int fd = OpenTrusted(dir_fd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0, &untrusted);
  if (fd < 0 && untrusted) errno = ENOENT;
  return fd;
}

/// Opens a directory for listing by the link rule.
DIR* OpenDirectory(int dir_fd, const char* name) {
  int fd = OpenDirectoryFd(dir_fd, name);
  if (fd < 0) return nullptr;
  DIR* d = fdopendir(fd);
  if (!d) {
    int error = errno;
    close(fd);
    errno = error;
  }
  return d;
}

}  // namespace

std::string JoinPath(std::string_view dir, std::string_view name) {
  std::string s(dir);
  if (!s.empty() && s.back() != '/') s += '/';
  s += name;
  return s;
}

std::string LastComponent(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  size_t slash = path.rfind('/');
  if (slash == std::string_view::npos || path.size() == 1) return std::string(path);
  return std::string(path.substr(slash + 1));
}

namespace {

/// The first of `names` (a listing of `dir`) that `last` matches and that
/// `mask` takes.
std::optional<FoundFile> FirstMatch(const std::string& dir, bool in_working_directory,
                                    std::string_view last, const std::vector<std::string>& names,
                                    SearchMask mask) {
  // "*.*" is every name, as on the outbound's home platform.
  std::string glob = last == "*.*" ? std::string("*") : std::string(last);
  for (const std::string& name : names) {
    if (fnmatch(glob.c_str(), name.c_str(), 0) != 0) continue;
    std::string path = in_working_directory ? name : dir + name;
    std::optional<FoundFile> found = Lookup(path.c_str(), name, mask, Links::kFollowAny);
    if (found) return found;
  }
  return std::nullopt;
}

/// The names of `dir` in the file system's own order; none when it cannot
/// be listed. A listing that fails part way keeps the names before the
/// failure and puts its errno in `*error` (when given).
std::vector<std::string> NamesOf(const std::string& dir, int* error = nullptr) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    for (;;) {
      errno = 0;
      dirent* e = readdir(d);
      if (!e) {
        if (errno != 0 && error) *error = errno;
        break;
      }
      names.emplace_back(e->d_name);
    }
    closedir(d);
  }
  return names;
}

}  // namespace

std::optional<FoundFile> FindFirst(std::string_view pattern, SearchMask mask, int* error) {
  size_t slash = pattern.rfind('/');
  std::string_view last = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
  if (!HasWildcard(last)) {
    // The path as a C string without a copy on the heap; a longer one than
    // the system takes would fail the lookup anyway.
    char path[PATH_MAX];
    if (pattern.size() >= sizeof path) return std::nullopt;
    pattern.copy(path, pattern.size());
    path[pattern.size()] = '\0';
    return Lookup(path, LastComponent(pattern), mask, Links::kFollowAny, error);
  }

  std::string dir =
      slash == std::string::npos ? std::string(".") : std::string(pattern.substr(0, slash + 1));
  if (dir.find_first_of("*?") != std::string::npos) return std::nullopt;
  return FirstMatch(dir, slash == std::string::npos, last, NamesOf(dir), mask);
}

ListedFileFinder::~ListedFileFinder() {
  if (dir_fd_ >= 0) close(dir_fd_);
}

bool ListedFileFinder::TakeReadFailure(std::string* path, int* error) {
  if (read_failures_.empty()) return false;
  *path = std::move(read_failures_.back().first);
  *error = read_failures_.back().second;
  read_failures_.pop_back();
  return true;
}

bool ListedFileFinder::TakeFailure(std::string* dir, int* error) {
  if (failures_.empty()) return false;
  *dir = std::move(failures_.back().first);
  *error = failures_.back().second;
  failures_.pop_back();
  return true;
}

std::optional<FoundFile> ListedFileFinder::Find(std::string_view pattern, SearchMask mask) {
  int error = 0;
  std::optional<FoundFile> found = Look(pattern, mask, &error);
  // A path that is not valid adds nothing, silently, as one not there.
  if (!found && error != 0 && error != ENAMETOOLONG && error != EINVAL)
    read_failures_.push_back({std::string(pattern), error});
  return found;
}

std::optional<FoundFile> ListedFileFinder::Look(std::string_view pattern, SearchMask mask,
                                                int* lookup_error) {
  const size_t slash = pattern.rfind('/');
  std::string_view last = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
  if (HasWildcard(last)) {
    std::string dir =
        slash == std::string::npos ? std::string(".") : std::string(pattern.substr(0, slash + 1));
    if (dir.find_first_of("*?") != std::string::npos) return std::nullopt;
    auto listed = listings_.begin();
    while (listed != listings_.end() && listed->first != dir) ++listed;
    if (listed == listings_.end()) {
      int error = 0;
      listings_.emplace_back(dir, NamesOf(dir, &error));
      listed = listings_.end() - 1;
      if (error) {
        // Named without its last "/", as the walk names its directories.
        std::string named =
            dir.size() > 1 && dir.back() == '/' ? dir.substr(0, dir.size() - 1) : dir;
        failures_.push_back({std::move(named), error});
      }
    }
    return FirstMatch(dir, slash == std::string::npos, last, listed->second, mask);
  }
  // A name alone, a directory ("dir/"), or a path longer than the system
  // takes: looked up as it stands.
  if (slash == std::string::npos || last.empty() || last.size() > NAME_MAX ||
      pattern.size() >= PATH_MAX)
    return FindFirst(pattern, mask, lookup_error);
  const std::string_view dir = pattern.substr(0, slash + 1);
  if (dir != dir_) {
    // A new directory: one path alone in it costs no open.
    if (dir_fd_ >= 0) close(dir_fd_);
    dir_fd_ = -1;
    opened_ = false;
    dir_.assign(dir);
    return FindFirst(pattern, mask, lookup_error);
  }
  if (!opened_) {
    // O_PATH: a directory that may be searched but not read is looked in
    // as before; its name is resolved as the whole path's would be.
    dir_fd_ = open(dir_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    opened_ = true;
  }
  if (dir_fd_ < 0) return FindFirst(pattern, mask, lookup_error);
  char name[NAME_MAX + 1];
  last.copy(name, last.size());
  name[last.size()] = '\0';
  struct stat st;
  if (fstatat(dir_fd_, name, &st, 0) != 0) {
    NoteLookupError(errno, {}, lookup_error);
    return std::nullopt;
  }
  if (!Matches(st, mask)) return std::nullopt;
  return Describe(std::string(last), st);
}

std::optional<long long> ModificationTime(const std::string& path, int dir_fd, int* error) {
  struct stat st;
  if (path.empty()) return std::nullopt;
  UntrustedLink untrusted;
  if (StatTrusted(dir_fd, path.c_str(), &st, &untrusted) != 0) {
    NoteLookupError(errno, untrusted, error);
    return std::nullopt;
  }
  return static_cast<long long>(st.st_mtime);
}

std::optional<FoundFile> FindExact(const std::string& path, SearchMask mask, int* error) {
  return Lookup(path.c_str(), LastComponent(path), mask, Links::kTrustedOnly, error);
}

void DirectoryNames::Add(std::string_view name) {
  text_.append(name);
  // Beyond 4 GB of names the offsets would wrap; no directory holds that.
  assert(text_.size() <= UINT32_MAX);
  ends_.push_back(static_cast<uint32_t>(text_.size()));
}

void DirectoryNames::Clear() {
  text_.clear();
  ends_.clear();
}

bool LookupDirectory::Open(const std::string& path) {
  Close();
  fd_ = OpenDirectoryFd(AT_FDCWD, path.empty() ? "." : path.c_str());
  return fd_ >= 0;
}

bool LookupDirectory::OpenIn(const LookupDirectory& parent, const std::string& name) {
  Close();
  fd_ = OpenDirectoryFd(parent.fd(), name.c_str());
  return fd_ >= 0;
}

int LookupDirectory::ListNames(DirectoryNames* names) {
  assert(fd_ >= 0 && !dir_);
  names->Clear();
  dir_ = fdopendir(fd_);
  if (!dir_) return errno;
  // readdir gives nothing both at the end and on an error; only errno
  // tells them apart. The names listed before an error are kept.
  for (;;) {
    errno = 0;
    dirent* e = readdir(static_cast<DIR*>(dir_));
    if (!e) return errno;
    names->Add(e->d_name);
  }
}

void LookupDirectory::Close() {
  if (dir_) {
    closedir(static_cast<DIR*>(dir_));
  } else if (fd_ >= 0) {
    close(fd_);
  }
  dir_ = nullptr;
  fd_ = -1;
}

std::optional<FoundFile> FindIn(const LookupDirectory& dir, std::string_view name, SearchMask mask,
                                int* error) {
  char c_name[NAME_MAX + 1];
  if (name.empty() || name.size() >= sizeof c_name) return std::nullopt;
  name.copy(c_name, name.size());
  c_name[name.size()] = '\0';
  struct stat st;
  UntrustedLink untrusted;
  if (StatTrusted(dir.fd(), c_name, &st, &untrusted) != 0) {
    NoteLookupError(errno, untrusted, error);
    return std::nullopt;
  }
  if (!Matches(st, mask)) return std::nullopt;
  return Describe(std::string(name), st);
}

bool ListDirectory(const std::string& dir, const std::function<void(std::string_view)>& visit) {
  DIR* d = OpenDirectory(AT_FDCWD, dir.empty() ? "." : dir.c_str());
  if (!d) return false;
  int error = 0;
  for (;;) {
    errno = 0;
    dirent* e = readdir(d);
    if (!e) {
      error = errno;
      break;
    }
    visit(e->d_name);
  }
  closedir(d);
  errno = error;
  return error == 0;
}

}  // namespace quorvel
