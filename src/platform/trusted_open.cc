// SPDX-License-Identifier: MIT
#include "platform/trusted_open.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/identity.h"

namespace quorvel {
namespace {

// As many links in a row as the system itself follows.
constexpr int kMaxHops = 40;
constexpr long kProcMagic = 0x9fa0;  // PROC_SUPER_MAGIC

enum class Hop {
  kFollowed,  // the path now names the link's target
  kBySystem,  // a link of /proc: the system must follow it
  kNotALink,  // no link stands there (any more)
  kFailed,    // errno tells why
};

/// Puts the target of the trusted link at `*path` in its place. The link
/// is opened itself (O_PATH), so its owner and its target are read from
/// the same link.
Hop FollowLink(int dir_fd, std::string* path, UntrustedLink* untrusted) {
  int fd = openat(dir_fd, path->c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return Hop::kFailed;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    int error = errno;
    close(fd);
    errno = error;
    return Hop::kFailed;
  }
  if (!S_ISLNK(st.st_mode)) {
    close(fd);
    return Hop::kNotALink;
  }
  if (!IsTrustedLinkOwner(st.st_uid)) {
    close(fd);
    *untrusted = {true, st.st_uid};
    errno = EACCES;
    return Hop::kFailed;
  }
  struct statfs fs;
  if (fstatfs(fd, &fs) == 0 && static_cast<long>(fs.f_type) == kProcMagic) {
    close(fd);
    return Hop::kBySystem;
  }
  char target[PATH_MAX];
  ssize_t n = readlinkat(fd, "", target, sizeof target);
  int error = errno;
  close(fd);
  if (n <= 0) {
    errno = n == 0 ? ENOENT : error;
    return Hop::kFailed;
  }
  if (static_cast<size_t>(n) >= sizeof target) {
    errno = ENAMETOOLONG;
    return Hop::kFailed;
  }
  const std::string_view link(target, static_cast<size_t>(n));
  const size_t slash = path->rfind('/');
  if (link[0] == '/' || slash == std::string::npos) {
    path->assign(link);
  } else {
    // Relative to the directory that holds the link.
    path->resize(slash + 1);
    path->append(link);
  }
  return Hop::kFollowed;
}

/// `name` without trailing "/" (a lone "/" stays); true when it had any.
bool StripTrailingSlashes(std::string* name) {
  bool stripped = false;
  while (name->size() > 1 && name->back() == '/') {
    name->pop_back();
    stripped = true;
  }
  return stripped;
}

bool EndsInSlash(const char* name) {
  size_t n = strlen(name);
  return n > 1 && name[n - 1] == '/';
}

/// An open with O_NOFOLLOW that may have met a link at the final name.
bool MayBeLink(int error, int flags) {
  return error == ELOOP || (error == ENOTDIR && (flags & O_DIRECTORY));
}

}  // namespace

bool IsTrustedLinkOwner(uid_t owner) { return owner == 0 || owner == geteuid(); }

std::string UntrustedLinkText(uid_t owner) { return "a link that " + UserName(owner) + " owns"; }

int OpenTrusted(int dir_fd, const char* name, int flags, mode_t mode, UntrustedLink* untrusted) {
  UntrustedLink ignored;
  if (!untrusted) untrusted = &ignored;
  *untrusted = {};
  // A trailing "/" makes the system follow a link whatever the flags say.
  const bool slash = EndsInSlash(name);
  if (!slash) {
    int fd = openat(dir_fd, name, flags | O_NOFOLLOW, mode);
    if (fd >= 0 || !MayBeLink(errno, flags)) return fd;
  }
  std::string path = name;
  if (slash) {
    StripTrailingSlashes(&path);
    flags |= O_DIRECTORY;
    int fd = openat(dir_fd, path.c_str(), flags | O_NOFOLLOW, mode);
    if (fd >= 0 || !MayBeLink(errno, flags)) return fd;
  }
  for (int hop = 0; hop < kMaxHops; ++hop) {
    const int error = errno;
    switch (FollowLink(dir_fd, &path, untrusted)) {
      case Hop::kNotALink:
        errno = error;  // the open's own failure stands
        return -1;
      case Hop::kFailed: return -1;
      case Hop::kBySystem: return openat(dir_fd, path.c_str(), flags, mode);
      case Hop::kFollowed: break;
    }
    int fd = openat(dir_fd, path.c_str(), flags | O_NOFOLLOW, mode);
    if (fd >= 0 || !MayBeLink(errno, flags)) return fd;
  }
  errno = ELOOP;
  return -1;
}

bool ResolveTrusted(int dir_fd, std::string name, TrustedTarget* target, UntrustedLink* untrusted) {
  UntrustedLink ignored;
  if (!untrusted) untrusted = &ignored;
  *untrusted = {};
  StripTrailingSlashes(&name);
  target->path = std::move(name);
  target->exists = false;
  target->by_system = false;
  for (int hop = 0; hop <= kMaxHops; ++hop) {
    if (fstatat(dir_fd, target->path.c_str(), &target->status, AT_SYMLINK_NOFOLLOW) != 0)
      return errno == ENOENT;
    if (!S_ISLNK(target->status.st_mode)) {
      target->exists = true;
      return true;
    }
    switch (FollowLink(dir_fd, &target->path, untrusted)) {
      case Hop::kNotALink:  // replaced meanwhile: looked at again
      case Hop::kFollowed: break;
      case Hop::kFailed: return false;
      case Hop::kBySystem:
        target->by_system = true;
        if (fstatat(dir_fd, target->path.c_str(), &target->status, 0) != 0) return false;
        target->exists = true;
        return true;
    }
  }
  errno = ELOOP;
  return false;
}

int OpenDirectoryTrusted(int base_fd, const std::string& path, UntrustedLink* untrusted) {
  UntrustedLink ignored;
  if (!untrusted) untrusted = &ignored;
  *untrusted = {};
  constexpr int kFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
  auto start = [&](const std::string& from) {
    return from.starts_with("/") ? open("/", kFlags) : openat(base_fd, ".", kFlags);
  };
  std::string rest = path;
  int fd = start(rest);
  int hops = 0;
  while (fd >= 0) {
    const size_t begin = rest.find_first_not_of('/');
    if (begin == std::string::npos) return fd;
    const size_t end = rest.find('/', begin);
    const std::string name = rest.substr(begin, end == std::string::npos ? end : end - begin);
    rest.erase(0, end == std::string::npos ? rest.size() : end);
    if (name == ".") continue;
    const int next = openat(fd, name.c_str(), kFlags | O_NOFOLLOW);
    if (next >= 0) {
      close(fd);
      fd = next;
      continue;
    }
    int error = errno;
    struct stat st;
    if ((error != ELOOP && error != ENOTDIR) ||
        fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode)) {
      close(fd);
      errno = error;
      return -1;
    }
    if (!IsTrustedLinkOwner(st.st_uid)) {
      close(fd);
      *untrusted = {true, st.st_uid};
      errno = EACCES;
      return -1;
    }
    char target[PATH_MAX];
    const ssize_t n = readlinkat(fd, name.c_str(), target, sizeof target);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof target || ++hops > kMaxHops) {
      error = n <= 0 ? errno : static_cast<size_t>(n) >= sizeof target ? ENAMETOOLONG : ELOOP;
      close(fd);
      errno = error;
      return -1;
    }
    // The link's target takes its place; an absolute one starts at "/".
    rest = std::string(target, static_cast<size_t>(n)) + "/" + rest;
    if (target[0] == '/') {
      close(fd);
      fd = open("/", kFlags);
    }
  }
  return -1;
}

int StatTrusted(int dir_fd, const char* name, struct stat* st, UntrustedLink* untrusted) {
  if (untrusted) *untrusted = {};
  if (!EndsInSlash(name)) {
    if (fstatat(dir_fd, name, st, AT_SYMLINK_NOFOLLOW) != 0) return -1;
    if (!S_ISLNK(st->st_mode)) return 0;
  }
  TrustedTarget target;
  if (!ResolveTrusted(dir_fd, name, &target, untrusted)) return -1;
  if (!target.exists) {
    errno = ENOENT;
    return -1;
  }
  if (EndsInSlash(name) && !S_ISDIR(target.status.st_mode)) {
    errno = ENOTDIR;
    return -1;
  }
  *st = target.status;
  return 0;
}

}  // namespace quorvel
