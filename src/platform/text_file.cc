// SPDX-License-Identifier: MIT
#include "platform/text_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/random.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/signals.h"
#include "platform/trusted_open.h"

namespace quorvel {
namespace {

int OpenRegular(const std::string& path, int flags, mode_t mode, int* error,
                struct stat* opened = nullptr, int dir_fd = AT_FDCWD) {
  if (path.empty()) {
    *error = ENOENT;
    return -1;
  }
  int fd = OpenTrusted(dir_fd, path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, mode);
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
  fd_ = OpenRegular(name, O_RDONLY, 0, &r.error, &st, dir_fd);
  // Not cleared: only what a read put there is ever looked at.
  if (fd_ >= 0 && !buffer_) buffer_ = std::make_unique_for_overwrite<char[]>(kReadBufferSize);
  mtime_ = static_cast<long long>(st.st_mtime);
  size_ = static_cast<long long>(st.st_size);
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

namespace {

mode_t NewFileMode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0644 & ~mask;
}

/// Opens a device or a FIFO that `target` names for writing, without
/// waiting for a reader; the name is opened as it was looked up (no link
/// in its place), and what is opened must be what was looked at.
int OpenStream(const TrustedTarget& target, int* error) {
  const int follow = target.by_system ? 0 : O_NOFOLLOW;
  int fd = open(target.path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | follow);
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
  if (st.st_dev != target.status.st_dev || st.st_ino != target.status.st_ino) {
    *error = EAGAIN;  // the name was given to another file meanwhile
    close(fd);
    return -1;
  }
  // It stays without blocking: a reader that takes nothing cannot hold the
  // run (see WriteWaiting).
  return fd;
}

/// Writes to a device or a FIFO opened without blocking: while it takes
/// nothing, waits up to `stall_ms` for room; ETIMEDOUT when none comes.
bool WriteWaiting(int fd, const char* p, size_t n, int stall_ms) {
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w > 0) {
      p += w;
      n -= static_cast<size_t>(w);
      continue;
    }
    if (w == 0) {
      errno = ENOSPC;
      return false;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
    struct pollfd ready {fd, POLLOUT, 0};
    int r = poll(&ready, 1, stall_ms);
    if (r < 0 && errno != EINTR) return false;
    if (r == 0) {
      errno = ETIMEDOUT;
      return false;
    }
  }
  return true;
}

/// Writes all of [p, p + n) at `offset` of a regular file.
bool WriteAllAt(int fd, const char* p, size_t n, off_t offset) {
  while (n > 0) {
    ssize_t w = pwrite(fd, p, n, offset);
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
    offset += w;
  }
  return true;
}

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

/// Gives the unnamed file `fd` the name `path` + "." and six letters or
/// digits that no entry has; the name, or empty (errno set) on failure.
std::string NameUnnamedFile(int fd, const std::string& path) {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char random[6];
    if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return {};
    std::string name = path + ".";
    for (unsigned char r : random) name += kLetters[r % (sizeof kLetters - 1)];
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
      return name;
    if (errno != EEXIST) return {};
  }
  return {};
}

}  // namespace

bool ReplacementFile::CreateTemporary(const std::string& path, const struct stat* old) {
  // The temporary file stays in the target's directory so that the rename
  // is atomic. Where the file system allows, it has no name until its text
  // is complete and on the disk (Commit), so that nothing, not even
  // SIGKILL or a power cut, leaves a half-written file under a name. The
  // name is given through /proc; without it, or where the file system has
  // no unnamed files, mkstemp's name (never one that exists) is taken now.
  SignalHold hold;
  if (options.unnamed_temporary && access("/proc/self/fd", X_OK) == 0) {
    fd_ = open(DirectoryOf(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd_ < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return false;
  }
  if (fd_ < 0) {
    std::string templ = path + ".XXXXXX";
    fd_ = mkostemp(templ.data(), O_CLOEXEC);
    if (fd_ < 0) return false;
    slot_ = NoteTemporaryFile(templ.c_str());
    temp_ = templ;
  }
  if (old) {
    // The owner first: a change of owner clears the set-id bits of a mode.
    if (fchown(fd_, old->st_uid, old->st_gid) != 0 && fchown(fd_, -1, old->st_gid) != 0) {
      // Another group than one's own is kept only where the user may set it.
    }
    fchmod(fd_, old->st_mode & 07777);
  } else {
    fchmod(fd_, NewFileMode());
  }
  return true;
}

bool ReplacementFile::Create(const std::string& target) {
  Discard();
  error_ = 0;
  finished_ = false;
  way_ = Way::kNone;
  // The links at the target's name are followed only while they are
  // trusted; what they lead to is named without links from here on, so
  // that nothing is written through a link put there meanwhile.
  TrustedTarget found;
  if (target.empty() || !ResolveTrusted(AT_FDCWD, target, &found)) {
    error_ = target.empty() ? ENOENT : errno;
    return false;
  }
  target_ = found.path;
  if (!found.exists) {
    if (!CreateTemporary(target_, nullptr)) {
      error_ = errno;
      return false;
    }
    way_ = Way::kReplace;
    return true;
  }
  const struct stat& st = found.status;
  if (S_ISDIR(st.st_mode)) {
    error_ = EISDIR;
    return false;
  }
  if (found.by_system || S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) {
    // An open file named by /proc (/dev/stdout) is written where it stands.
    fd_ = OpenStream(found, &error_);
    if (fd_ < 0) return false;
    way_ = Way::kStream;
    return true;
  }
  if (!S_ISREG(st.st_mode)) {
    error_ = ENODEV;  // a block device or a socket is never written
    return false;
  }
  if (CreateTemporary(target_, &st)) {
    way_ = Way::kReplace;
    return true;
  }
  error_ = errno;
  if (error_ != EACCES && error_ != EPERM) return false;
  // The directory is not ours, the file may be.
  fd_ = open(target_.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW);
  if (fd_ < 0) return false;
  struct stat opened;
  if (fstat(fd_, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    error_ = ENODEV;
    close(fd_);
    fd_ = -1;
    return false;
  }
  error_ = 0;
  way_ = Way::kInPlace;
  return true;
}

void ReplacementFile::Write(std::string_view bytes) {
  if (fd_ < 0 || error_ || finished_) return;
  buffer_.append(bytes);
  // A file rewritten in place, a device or a FIFO gets the whole text at
  // once when it is finished, so that a run that ends early leaves it as
  // it was.
  if (way_ == Way::kReplace && buffer_.size() >= 65536) FlushBuffer();
}

void ReplacementFile::FlushBuffer() {
  if (fd_ >= 0 && !error_ && !buffer_.empty() &&
      !WriteAll(fd_, buffer_.data(), buffer_.size()))
    error_ = errno;
  buffer_.clear();
}

void ReplacementFile::CloseFile() {
  if (close(fd_) != 0 && !error_) error_ = errno;
  fd_ = -1;
}

bool ReplacementFile::Finish() {
  if (finished_ || fd_ < 0) return way_ != Way::kNone && !error_;
  finished_ = true;
  switch (way_) {
    case Way::kInPlace:
      // Nothing is touched before Commit.
      return !error_;
    case Way::kStream:
      if (!error_ && !buffer_.empty() &&
          !WriteWaiting(fd_, buffer_.data(), buffer_.size(), options.stall_limit_ms))
        error_ = errno;
      buffer_.clear();
      CloseFile();
      return !error_;
    case Way::kReplace:
      FlushBuffer();
      // A full disk may show only here, when the data reaches it.
      if (fsync(fd_) != 0 && !error_ && errno != EINVAL && errno != EROFS) error_ = errno;
      // An unnamed file stays open until Commit names it.
      if (temp_.empty() && !error_) return true;
      CloseFile();
      return !error_;
    case Way::kNone:
      break;
  }
  return false;
}

bool ReplacementFile::RewriteInPlace() {
  // A signal waits until the old text is wholly replaced.
  SignalHold hold;
  // The room for the longer of the two texts is taken first, so that a
  // full disk fails here, with the old text still whole (a file system
  // without fallocate goes on without it). The file is cut to the new
  // length only when every byte of the new text is written.
  struct stat st {};
  if (fstat(fd_, &st) != 0) error_ = errno;
  const off_t length = static_cast<off_t>(buffer_.size());
  const off_t room = std::max<off_t>(st.st_size, length);
  if (!error_ && room > 0 && fallocate(fd_, 0, 0, room) != 0 && errno != EOPNOTSUPP &&
      errno != ENOSYS) {
    error_ = errno;
    struct stat now {};
    if (fstat(fd_, &now) == 0 && now.st_size != st.st_size && ftruncate(fd_, st.st_size) != 0) {
      // The old text itself is whole; only room that was added stays.
    }
  }
  if (!error_ && (!WriteAllAt(fd_, buffer_.data(), buffer_.size(), 0) ||
                  ftruncate(fd_, length) != 0 ||
                  (fsync(fd_) != 0 && errno != EINVAL && errno != EROFS)))
    error_ = errno;
  buffer_.clear();
  CloseFile();
  return !error_;
}

bool ReplacementFile::Commit() {
  if (!Finish()) {
    Discard();
    return false;
  }
  if (way_ == Way::kInPlace) {
    bool ok = RewriteInPlace();
    way_ = Way::kNone;
    return ok;
  }
  if (way_ != Way::kReplace) {
    way_ = Way::kNone;
    return true;
  }
  SignalHold hold;
  if (temp_.empty()) {
    // The complete text gets its name only now, right before the rename.
    temp_ = NameUnnamedFile(fd_, target_);
    if (temp_.empty()) {
      error_ = errno;
      Discard();
      return false;
    }
    slot_ = NoteTemporaryFile(temp_.c_str());
    CloseFile();
  }
  if (rename(temp_.c_str(), target_.c_str()) != 0) {
    error_ = errno;
    Discard();
    return false;
  }
  ForgetTemporaryFile(slot_);
  slot_ = -1;
  temp_.clear();
  way_ = Way::kNone;
  return true;
}

void ReplacementFile::Discard() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  buffer_.clear();
  finished_ = false;
  SignalHold hold;
  if (!temp_.empty()) unlink(temp_.c_str());
  ForgetTemporaryFile(slot_);
  slot_ = -1;
  temp_.clear();
  way_ = Way::kNone;
}

OpenResult ReadSmallFile(const std::string& path, size_t max_bytes, SmallFile* file) {
  OpenResult r;
  struct stat st {};
  int fd = OpenRegular(path, O_RDONLY, 0, &r.error, &st);
  if (fd < 0) return r;
  file->modified = static_cast<long long>(st.st_mtime);
  file->bytes.clear();
  // One byte more than allowed shows a file that grew since the fstat.
  std::string buffer(max_bytes + 1, '\0');
  size_t have = 0;
  while (have < buffer.size()) {
    ssize_t n = read(fd, buffer.data() + have, buffer.size() - have);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) r.error = errno;
    if (n <= 0) break;
    have += static_cast<size_t>(n);
  }
  close(fd);
  if (!r.error && have > max_bytes) r.error = EFBIG;
  if (!r.error) file->bytes.assign(buffer.data(), have);
  return r;
}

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
