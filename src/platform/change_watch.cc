// SPDX-License-Identifier: MIT
#include "platform/change_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quorvel {
namespace {

/// What changes an outbound's table: entries made, finished, renamed,
/// removed or touched (a date), and the watched directory itself going.
/// A write in progress is not watched: its end (IN_CLOSE_WRITE) is.
constexpr uint32_t kEvents = IN_CREATE | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE |
                             IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;

}  // namespace

ChangeWatch::ChangeWatch() : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
  if (fd_ < 0) limit_reached_ = true;
}

ChangeWatch::~ChangeWatch() {
  if (fd_ >= 0) close(fd_);
}

ChangeWatch::Watched* ChangeWatch::Add(const std::string& dir, bool follow, bool* added) {
  *added = false;
  if (fd_ < 0) return nullptr;
  const uint32_t mask = kEvents | IN_ONLYDIR | (follow ? 0 : IN_DONT_FOLLOW);
  const int wd = inotify_add_watch(fd_, dir.c_str(), mask);
  if (wd < 0) {
    if (errno == ENOSPC) limit_reached_ = true;
    return nullptr;
  }
  *added = watched_.find(wd) == watched_.end();
  return &watched_[wd];
}

bool ChangeWatch::WatchDirectory(const std::string& dir, bool follow) {
  bool added = false;
  Watched* watched = Add(dir, follow, &added);
  if (!watched) return false;
  // Watched for one of its files only so far: now for all of them.
  added = added || !watched->all_names;
  watched->all_names = true;
  return added;
}

void ChangeWatch::WatchFile(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "."
                          : slash == 0               ? "/"
                                                     : path.substr(0, slash);
  bool added = false;
  if (Watched* watched = Add(dir, true, &added))
    watched->names.insert(slash == std::string::npos ? path : path.substr(slash + 1));
}

bool ChangeWatch::TakeChanges() {
  if (fd_ < 0) return false;
  bool changed = false;
  alignas(inotify_event) char buffer[16384];
  for (;;) {
    const ssize_t n = read(fd_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      inotify_event event;
      std::memcpy(&event, buffer + at, sizeof event);
      const char* name = buffer + at + sizeof event;
      at += static_cast<ssize_t>(sizeof event + event.len);
      if (event.mask & IN_Q_OVERFLOW) {
        changed = true;
        continue;
      }
      auto found = watched_.find(event.wd);
      if (found == watched_.end()) continue;
      const Watched& watched = found->second;
      if (event.mask & IN_IGNORED) {
        // The directory went (or was unmounted): the next drawing shows it.
        watched_.erase(found);
        changed = true;
        continue;
      }
      const std::string entry = event.len > 0 ? std::string(name) : std::string();
      if (watched.all_names || watched.names.count(entry) ||
          event.mask & (IN_DELETE_SELF | IN_MOVE_SELF))
        changed = true;
    }
  }
  return changed;
}

}  // namespace quorvel
