// SPDX-License-Identifier: MIT
#include "platform/change_watch.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/dir_search.h"

namespace quorvel {
namespace {

/// What changes an outbound's table: entries made, finished, renamed,
/// removed or touched (a date), and the watched directory itself going.
/// A write in progress is not watched: its end (IN_CLOSE_WRITE) is.
constexpr uint32_t kEvents = IN_CREATE | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE |
                             IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;

bool IsDirectoryAt(int dir_fd, const dirent& entry) {
  if (entry.d_type == DT_DIR) return true;
  if (entry.d_type != DT_UNKNOWN) return false;
  struct stat st {};
  return fstatat(dir_fd, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

ChangeWatch::ChangeWatch() : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
  if (fd_ < 0) limit_reached_ = true;
}

ChangeWatch::~ChangeWatch() {
  if (fd_ >= 0) close(fd_);
}

ChangeWatch::Watched* ChangeWatch::Add(const std::string& dir, bool follow) {
  if (fd_ < 0) return nullptr;
  // A link inside the outbound is not followed (another user's may point
  // anywhere); a configured path is the configuration's choice.
  const uint32_t mask = kEvents | IN_ONLYDIR | (follow ? 0 : IN_DONT_FOLLOW);
  const int wd = inotify_add_watch(fd_, dir.c_str(), mask);
  if (wd < 0) {
    if (errno == ENOSPC) limit_reached_ = true;
    return nullptr;
  }
  Watched& watched = watched_[wd];
  if (watched.path.empty()) watched.path = dir;
  return &watched;
}

void ChangeWatch::WatchSubdirectories(const std::string& dir) {
  DIR* listing = opendir(dir.c_str());
  if (!listing) return;
  const int dir_fd = dirfd(listing);
  while (const dirent* entry = readdir(listing)) {
    if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
    if (!IsDirectoryAt(dir_fd, *entry)) continue;
    if (Watched* sub = Add(JoinPath(dir, entry->d_name), false)) sub->all_names = true;
  }
  closedir(listing);
}

void ChangeWatch::WatchDirectory(const std::string& dir, bool subdirectories) {
  Watched* watched = Add(dir, true);
  if (!watched) return;
  const bool known = watched->all_names && watched->subdirectories >= subdirectories;
  watched->all_names = true;
  watched->subdirectories = watched->subdirectories || subdirectories;
  // The directories already there; later ones are added as they appear.
  if (!known && subdirectories) WatchSubdirectories(dir);
}

void ChangeWatch::WatchFile(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "."
                          : slash == 0               ? "/"
                                                     : path.substr(0, slash);
  if (Watched* watched = Add(dir, true))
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
      // Copied: a directory that appears below adds to the map.
      const Watched watched = found->second;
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
      if (watched.subdirectories && (event.mask & IN_ISDIR) &&
          (event.mask & (IN_CREATE | IN_MOVED_TO)))
        if (Watched* sub = Add(JoinPath(watched.path, entry), false)) sub->all_names = true;
    }
  }
  return changed;
}

}  // namespace quorvel
