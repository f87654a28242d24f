// SPDX-License-Identifier: MIT
#include "platform/log_append.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/trusted_open.h"

namespace quorvel {
namespace {

/// How many character 26s end the file of `length` bytes (within its last
/// 128): only those are cut, one inside a line belongs to that line.
off_t EndMarks(int fd, off_t length) {
  if (length <= 0) return 0;
  const off_t from = length > 128 ? length - 128 : 0;
  char tail[128];
  ssize_t n = pread(fd, tail, static_cast<size_t>(length - from), from);
  off_t marks = 0;
  if (n == length - from)
    while (marks < n && tail[n - 1 - marks] == 26) ++marks;
  return marks;
}

/// Takes the log's lock for the cut. A copy holds it for a few system
/// calls; whoever holds it longer (anyone who may write the log can take
/// it) gets no hang out of that: after about a second the cut goes on
/// without the lock, as it would without copies beside it.
bool LockForCut(int fd) {
  for (int tries = 0; tries < 100; ++tries) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    const timespec pause = {0, 10 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
  return false;
}

/// Appends `line` to the log `name` in the open directory `dir_fd`.
OpenResult AppendIn(int dir_fd, const std::string& name, std::string_view line,
                    const std::function<void()>& before_cut) {
  OpenResult r;
  // The size comes with the check that the log is a regular file.
  struct stat st;
  int fd = OpenRegular(name, O_RDWR | O_APPEND | O_CREAT, 0644, &r.error, &st, dir_fd, &r.link);
  if (fd < 0) return r;
  off_t length = st.st_size;
  off_t marks = EndMarks(fd, length);
  if (marks > 0) {
    // Copies of this program that find the mark at the same moment take
    // turns: each looks at the tail again once it holds the lock, so one
    // cuts and the others find the line it appended, never a mark to cut.
    // The lock goes with the close. A mailer does not take it; the length
    // check below is all that guards its lines.
    if (LockForCut(fd) && fstat(fd, &st) == 0) {
      length = st.st_size;
      marks = EndMarks(fd, length);
    }
  }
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

}  // namespace

OpenResult AppendLine(const std::string& path, std::string_view line,
                      const std::function<void()>& before_cut) {
  LogFile once;
  return once.Append(path, line, before_cut);
}

LogFile::~LogFile() {
  if (dir_fd_ >= 0) close(dir_fd_);
}

OpenResult LogFile::Append(const std::string& path, std::string_view line,
                           const std::function<void()>& before_cut) {
  // The directories on the way are opened one by one by the link rule, and
  // the log is opened (or made) in the last of them.
  const size_t slash = path.rfind('/');
  const std::string_view dir = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : std::string_view(path).substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (dir_fd_ < 0 || dir != dir_) {
    if (dir_fd_ >= 0) close(dir_fd_);
    dir_.assign(dir);
    OpenResult r;
    dir_fd_ = OpenDirectoryTrusted(AT_FDCWD, dir_, &r.link);
    if (dir_fd_ < 0) {
      r.error = errno;
      return r;
    }
  }
  return AppendIn(dir_fd_, name, line, before_cut);
}

}  // namespace quorvel
