// SPDX-License-Identifier: MIT
#include "platform/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quorvel {
namespace {

int OpenRegular(const std::string& path, int flags, mode_t mode, int* error,
                struct stat* opened = nullptr) {
  if (path.empty()) {
    *error = ENOENT;
    return -1;
  }
  int fd = open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, mode);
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
  // O_NONBLOCK means nothing for a regular file, so it may stay set.
  if (opened) *opened = st;
  *error = 0;
  return fd;
}

bool WriteAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, p, n);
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
  }
  return true;
}

}  // namespace

OpenResult LineReader::Open(const std::string& path) {
  Close();
  OpenResult r;
  struct stat st {};
  fd_ = OpenRegular(path, O_RDONLY, 0, &r.error, &st);
  mtime_ = static_cast<long long>(st.st_mtime);
  size_ = static_cast<long long>(st.st_size);
  read_ = 0;
  ended_ = false;
  pos_ = len_ = 0;
  return r;
}

void LineReader::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  ended_ = true;
  pos_ = len_ = 0;
}

bool LineReader::Fill() {
  if (ended_ || fd_ < 0) return false;
  // The file is read as it stood when it was opened: once its size is read
  // there is no need to ask for the end.
  if (size_ > 0 && read_ >= size_) {
    ended_ = true;
    return false;
  }
  for (;;) {
    ssize_t n = read(fd_, buffer_, sizeof buffer_);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ended_ = true;
      return false;
    }
    pos_ = 0;
    len_ = static_cast<size_t>(n);
    read_ += n;
    return true;
  }
}

bool LineReader::AtEnd() {
  if (pos_ >= len_ && !Fill()) return true;
  return buffer_[pos_] == 26;
}

bool LineReader::ReadLine(std::string* line) {
  line->clear();
  if (AtEnd()) {
    ended_ = true;
    pos_ = len_;
    return false;
  }
  for (;;) {
    if (pos_ >= len_ && !Fill()) return true;  // last line without a line end
    // Take the run of ordinary characters up to the next line end or
    // end-of-text mark in one piece.
    const char* begin = buffer_ + pos_;
    const char* end = buffer_ + len_;
    const char* p = begin;
    while (p < end && *p != '\n' && *p != '\r' && *p != 26) ++p;
    size_t room = kMaxLineLength - std::min(line->size(), kMaxLineLength);
    line->append(begin, std::min(static_cast<size_t>(p - begin), room));
    pos_ += static_cast<size_t>(p - begin);
    if (p == end) continue;
    char c = *p;
    if (c == 26) {
      ended_ = true;
      len_ = pos_;  // nothing after the end of the text is read
      return true;
    }
    ++pos_;
    if (c == '\n') return true;
    // CR, and the LF that may follow it.
    if (pos_ >= len_ && !Fill()) return true;
    if (buffer_[pos_] == '\n') ++pos_;
    return true;
  }
}

bool ReplacementFile::Create(const std::string& target) {
  Discard();
  error_ = 0;
  target_ = target;
  // The temporary name stays in the target's directory so that the rename
  // is atomic; mkstemp never reuses an existing name.
  std::string templ = target + ".XXXXXX";
  fd_ = mkostemp(templ.data(), O_CLOEXEC);
  if (fd_ < 0) {
    error_ = errno;
    return false;
  }
  fchmod(fd_, 0644 & ~[] { mode_t m = umask(0); umask(m); return m; }());
  temp_ = templ;
  return true;
}

void ReplacementFile::Write(std::string_view bytes) {
  if (fd_ < 0 || error_) return;
  buffer_.append(bytes);
  if (buffer_.size() >= 65536) FlushBuffer();
}

void ReplacementFile::FlushBuffer() {
  if (fd_ >= 0 && !error_ && !buffer_.empty() &&
      !WriteAll(fd_, buffer_.data(), buffer_.size()))
    error_ = errno;
  buffer_.clear();
}

bool ReplacementFile::Finish() {
  if (fd_ < 0) return !temp_.empty() && !error_;
  FlushBuffer();
  // A full disk may show only here, when the data reaches it.
  if (fsync(fd_) != 0 && !error_ && errno != EINVAL && errno != EROFS) error_ = errno;
  if (close(fd_) != 0 && !error_) error_ = errno;
  fd_ = -1;
  return !error_;
}

bool ReplacementFile::Commit() {
  if (!Finish()) {
    if (temp_.empty()) return false;  // never created, or discarded
    unlink(temp_.c_str());
    temp_.clear();
    return false;
  }
  if (rename(temp_.c_str(), target_.c_str()) != 0) {
    error_ = errno;
    unlink(temp_.c_str());
    temp_.clear();
    return false;
  }
  temp_.clear();
  return true;
}

void ReplacementFile::Discard() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  buffer_.clear();
  if (!temp_.empty()) unlink(temp_.c_str());
  temp_.clear();
}

OpenResult AppendLine(const std::string& path, std::string_view line) {
  OpenResult r;
  int fd = OpenRegular(path, O_RDWR | O_APPEND | O_CREAT, 0644, &r.error);
  if (fd < 0) return r;
  struct stat st;
  if (fstat(fd, &st) == 0 && st.st_size > 0) {
    off_t from = st.st_size > 128 ? st.st_size - 128 : 0;
    char tail[128];
    ssize_t n = pread(fd, tail, sizeof tail, from);
    if (n > 0) {
      if (const void* z = memchr(tail, 26, static_cast<size_t>(n)))
        if (ftruncate(fd, from + (static_cast<const char*>(z) - tail)) != 0) r.error = errno;
    }
  }
  if (!WriteAll(fd, line.data(), line.size())) r.error = errno;
  if (close(fd) != 0 && !r.error) r.error = errno;
  return r;
}

}  // namespace quorvel
