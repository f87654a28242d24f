// SPDX-License-Identifier: MIT
#include "platform/regular_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/identity.h"
#include "platform/trusted_open.h"

namespace quorvel {

std::string OpenFailureText(const OpenResult& result) {
  if (result.link) return UntrustedLinkText(result.link.owner);
  return FailureText(result.error);
}

std::string FailureText(int error) {
  if (error == kRefusedHardLink) return "another user's hard link";
  return strerror(error);
}

bool IsLentHardLink(int dir_fd, const std::string& path, const struct stat& file) {
  if (!S_ISREG(file.st_mode) || file.st_nlink <= 1) return false;
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "."
                          : slash == 0               ? "/"
                                                     : path.substr(0, slash);
  struct stat holder;
  if (fstatat(dir_fd, dir.c_str(), &holder, 0) != 0) return false;
  const uid_t me = geteuid();
  const bool group_writes = (holder.st_mode & S_IWGRP) != 0;
  const bool others_write = (holder.st_uid != 0 && holder.st_uid != me) || group_writes ||
                            (holder.st_mode & S_IWOTH) != 0;
  if (!others_write) return false;
  // A file of the one who may link it there lends nothing.
  if (file.st_uid != 0 && file.st_uid != me &&
      (file.st_uid == holder.st_uid || (group_writes && UserInGroup(file.st_uid, holder.st_gid))))
    return false;
  return true;
}

int OpenRegular(const std::string& path, int flags, mode_t mode, int* error, struct stat* opened,
                int dir_fd, UntrustedLink* untrusted) {
  if (path.empty()) {
    *error = ENOENT;
    return -1;
  }
  int fd =
      OpenTrusted(dir_fd, path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, mode, untrusted);
  if (fd < 0) {
    *error = errno;
    return -1;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    *error = errno;
    close(fd);
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    *error = S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
    close(fd);
    return -1;
  }
  if (IsLentHardLink(dir_fd, path, st)) {
    *error = kRefusedHardLink;
    close(fd);
    return -1;
  }
  // O_NONBLOCK means nothing for a regular file, so it may stay set.
  if (opened) *opened = st;
  *error = 0;
  return fd;
}

bool WriteAll(int fd, const char* p, size_t n, off_t offset, size_t* written) {
  if (written) *written = 0;
  while (n > 0) {
    const ssize_t w = offset < 0 ? write(fd, p, n) : pwrite(fd, p, n, offset);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (w == 0) {
      errno = ENOSPC;
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
    if (offset >= 0) offset += w;
    if (written) *written += static_cast<size_t>(w);
  }
  return true;
}

}  // namespace quorvel
