// SPDX-License-Identifier: MIT
#include "platform/log_append.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quorvel {

OpenResult AppendLine(const std::string& path, std::string_view line,
                      const std::function<void()>& before_cut) {
  OpenResult r;
  // The size comes with the check that the log is a regular file.
  struct stat st;
  int fd = OpenRegular(path, O_RDWR | O_APPEND | O_CREAT, 0644, &r.error, &st);
  if (fd < 0) return r;
  off_t length = st.st_size;
  if (length > 0) {
    // Only the character 26s that end the file are cut: one inside a line
    // belongs to that line.
    const off_t from = length > 128 ? length - 128 : 0;
    char tail[128];
    ssize_t n = pread(fd, tail, static_cast<size_t>(length - from), from);
    off_t marks = 0;
    if (n == length - from)
      while (marks < n && tail[n - 1 - marks] == 26) ++marks;
    if (marks > 0) {
      if (before_cut) before_cut();
      // Cut only while the file is as it was read: a line the mailer added
      // meanwhile stays.
      struct stat now;
      if (fstat(fd, &now) == 0 && now.st_size == length) {
        if (ftruncate(fd, length - marks) != 0)
          r.error = errno;
        else
          length -= marks;
      }
    }
  }
  size_t written = 0;
  while (written < line.size()) {
    ssize_t w = write(fd, line.data() + written, line.size() - written);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      r.error = w < 0 ? errno : ENOSPC;
      break;
    }
    written += static_cast<size_t>(w);
  }
  if (written < line.size() && written > 0) {
    // No half line stays: what was written of it goes again, unless the
    // log has grown otherwise since (then the bytes are not known to be
    // only this line's).
    struct stat now;
    if (fstat(fd, &now) == 0 && now.st_size == length + static_cast<off_t>(written) &&
        ftruncate(fd, length) != 0) {
      // The part stays; the failure is told all the same.
    }
  }
  if (close(fd) != 0 && !r.error) r.error = errno;
  return r;
}

}  // namespace quorvel
