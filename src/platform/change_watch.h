// SPDX-License-Identifier: MIT
// Changes in the outbound and the lists, told by the kernel (inotify), so
// that a view that stays on the screen sleeps until something changes.
#pragma once

#include <map>
#include <set>
#include <string>

namespace quorvel {

/// Watches directories (their entries: files made, written, renamed,
/// removed, touched) and single files (through their directory, so a file
/// that is replaced or appears later is seen too).
class ChangeWatch {
 public:
  ChangeWatch();
  ~ChangeWatch();
  ChangeWatch(const ChangeWatch&) = delete;
  ChangeWatch& operator=(const ChangeWatch&) = delete;

  /// Watches the entries of `dir` (a directory made or removed in it is a
  /// change too); `follow`: a link at `dir` is followed (a configured path;
  /// inside the outbound a link is not). True when it was not watched
  /// before: what changed before the watch began is not told. A directory
  /// that does not exist is passed over.
  bool WatchDirectory(const std::string& dir, bool follow);
  /// Watches the file at `path`, also when it is made or replaced later.
  void WatchFile(const std::string& path);

  /// Reads every event that waits; true when one tells of a change of
  /// something watched (or the kernel lost events).
  bool TakeChanges();

  /// The descriptor that becomes readable when events wait; -1 without
  /// inotify.
  int fd() const { return fd_; }
  /// Whether something could not be watched because the kernel's limit
  /// (fs.inotify.max_user_watches, or max_user_instances) is reached, or
  /// there is no inotify: changes may then go untold.
  bool limit_reached() const { return limit_reached_; }

 private:
  /// What one watch stands for: a directory's entries (all of them, or
  /// only the names of the files watched in it).
  struct Watched {
    bool all_names = false;
    std::set<std::string> names;
  };
  /// Adds (or finds) the watch of directory `dir`; nullptr when it cannot
  /// be watched. `*added`: it is new.
  Watched* Add(const std::string& dir, bool follow, bool* added);

  int fd_ = -1;
  bool limit_reached_ = false;
  std::map<int, Watched> watched_;
};

}  // namespace quorvel
