// SPDX-License-Identifier: MIT
#include "platform/line_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quorvel {
namespace {

/// The first line end (CR or LF) or end-of-text mark in [p, end), or end;
/// `eot` is the buffer's first end-of-text mark at or after p (or end),
/// found once for the whole buffer rather than once a line.
/// Lines are short: the search for LF looks a window ahead, so that a file
/// with CR line ends is not searched to the buffer's end for every line.
const char* LineEnd(const char* p, const char* end, const char* eot) {
  const char* window = end - p > 1024 ? p + 1024 : end;
  const char* stop = static_cast<const char*>(memchr(p, '\n', static_cast<size_t>(window - p)));
  if (!stop) stop = window;
  if (const void* cr = memchr(p, '\r', static_cast<size_t>(stop - p)))
    stop = static_cast<const char*>(cr);
  if (eot < stop) stop = eot;
  if (stop < window || window == end) return stop;
  for (p = window; p < end && *p != '\n' && *p != '\r' && *p != 26; ++p) {
  }
  return p;
}

constexpr size_t kReadBufferSize = 65536;

}  // namespace

OpenResult LineReader::Open(const std::string& path) { return OpenIn(AT_FDCWD, path); }

OpenResult LineReader::OpenIn(int dir_fd, const std::string& name) {
  Close();
  OpenResult r;
  struct stat st {};
  fd_ = OpenRegular(name, O_RDONLY, 0, &r.error, &st, dir_fd, &r.link);
  // Not cleared: only what a read put there is ever looked at.
  if (fd_ >= 0 && !buffer_) buffer_ = std::make_unique_for_overwrite<char[]>(kReadBufferSize);
  mtime_ = static_cast<long long>(st.st_mtime);
  size_ = static_cast<long long>(st.st_size);
  owner_ = static_cast<unsigned>(st.st_uid);
  mode_ = static_cast<unsigned>(st.st_mode);
  read_ = 0;
  ended_ = false;
  error_ = 0;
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
    ssize_t n = read(fd_, buffer_.get(), kReadBufferSize);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n < 0) error_ = errno;
      ended_ = true;
      pos_ = len_ = 0;
      return false;
    }
    pos_ = 0;
    len_ = static_cast<size_t>(n);
    read_ += n;
    // The text ends at the first end-of-text mark, so it is the only one
    // a line can meet.
    const void* eot = memchr(buffer_.get(), 26, len_);
    eot_ = eot ? static_cast<size_t>(static_cast<const char*>(eot) - buffer_.get()) : len_;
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
    // The last line may lack its line end; one cut short by a failed read
    // is no line.
    if (pos_ >= len_ && !Fill()) return error_ == 0;
    // Take the run of ordinary characters up to the next line end or
    // end-of-text mark in one piece.
    const char* begin = buffer_.get() + pos_;
    const char* end = buffer_.get() + len_;
    const char* p = LineEnd(begin, end, buffer_.get() + eot_);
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

bool LineReader::ReadLine(std::string_view* line) {
  if (AtEnd()) {
    ended_ = true;
    pos_ = len_;
    return false;
  }
  const char* begin = buffer_.get() + pos_;
  const char* end = buffer_.get() + len_;
  const char* p = LineEnd(begin, end, buffer_.get() + eot_);
  // A line that runs past the buffer, or a CR at its end whose LF may come
  // with the next read, is put together in a string of its own.
  if (p == end || (*p == '\r' && p + 1 == end)) {
    bool more = ReadLine(&spanning_);
    *line = spanning_;
    return more;
  }
  *line = std::string_view(begin, std::min(static_cast<size_t>(p - begin), kMaxLineLength));
  pos_ = static_cast<size_t>(p - buffer_.get());
  const char c = *p;
  if (c == 26) {
    ended_ = true;
    len_ = pos_;  // nothing after the end of the text is read
    return true;
  }
  ++pos_;
  if (c == '\r' && buffer_[pos_] == '\n') ++pos_;
  return true;
}

}  // namespace quorvel
