// SPDX-License-Identifier: MIT
#include "platform/replacement_file.h"

#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/regular_file.h"
#include "platform/signals.h"
#include "platform/trusted_open.h"

namespace quorvel {

namespace {

mode_t NewFileMode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0644 & ~mask;
}

/// Opens a device or a FIFO that `target` names for writing, without
/// waiting for a reader; the name is opened as it was looked up (no link
/// in its place), and what is opened must be what was looked at.
int OpenStream(int dir_fd, const TrustedTarget& target, int* error) {
  const int follow = target.by_system ? 0 : O_NOFOLLOW;
  int fd =
      openat(dir_fd, target.path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | follow);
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

long long MonotonicMs() {
  struct timespec now {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

/// Writes to a device or a FIFO opened without blocking: while it takes
/// nothing, waits up to `stall_ms` for room; ETIMEDOUT when none comes, or
/// when the writing has lasted `total_ms` in all (a reader that takes a
/// little now and then holds the run no longer than one that takes
/// nothing).
bool WriteWaiting(int fd, const char* p, size_t n, int stall_ms, int total_ms) {
  const long long deadline = MonotonicMs() + total_ms;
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
    const long long left = deadline - MonotonicMs();
    if (left <= 0) {
      errno = ETIMEDOUT;
      return false;
    }
    struct pollfd ready {
      fd, POLLOUT, 0
    };
    const bool stall_first = stall_ms <= left;
    int r = poll(&ready, 1, stall_first ? stall_ms : static_cast<int>(left));
    if (r < 0 && errno != EINTR) return false;
    if (r == 0 && stall_first) {
      errno = ETIMEDOUT;
      return false;
    }
  }
  return true;
}

/// `name` + "." and six random letters or digits; empty (errno set) when
/// no random bytes came.
std::string TemporaryName(const std::string& name) {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char random[6];
  if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return {};
  std::string temp = name + ".";
  for (unsigned char r : random) temp += kLetters[r % (sizeof kLetters - 1)];
  return temp;
}

/// Gives the unnamed file `fd` a name in the directory `dir_fd` that no
/// entry has, made from `name`; the name, or empty (errno set) on failure.
std::string NameUnnamedFile(int fd, int dir_fd, const std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temp = TemporaryName(name);
    if (temp.empty()) return {};
    if (linkat(AT_FDCWD, self.c_str(), dir_fd, temp.c_str(), AT_SYMLINK_FOLLOW) == 0) return temp;
    if (errno != EEXIST) return {};
  }
  return {};
}

/// Makes a new file in `dir_fd` whose name, made from `name`, no entry has;
/// its descriptor, the name in `*temp`; -1 (errno set) on failure.
int MakeTemporaryFile(int dir_fd, const std::string& name, std::string* temp) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    *temp = TemporaryName(name);
    if (temp->empty()) return -1;
    int fd = openat(dir_fd, temp->c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

bool ReplacementFile::CreateTemporary(const struct stat* old) {
  // The temporary file stays in the target's directory so that the rename
  // is atomic. Where the file system allows, it has no name until its text
  // is complete and on the disk (Commit), so that nothing, not even
  // SIGKILL or a power cut, leaves a half-written file under a name. The
  // name is given through /proc; without it, or where the file system has
  // no unnamed files, a random name (never one that exists) is taken now.
  // Both are made in the opened directory.
  SignalHold hold;
  if (options.unnamed_temporary && access("/proc/self/fd", X_OK) == 0) {
    fd_ = openat(dir_fd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd_ < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return false;
  }
  if (fd_ < 0) {
    std::string temp;
    fd_ = MakeTemporaryFile(dir_fd_, target_, &temp);
    if (fd_ < 0) return false;
    temp_ = temp;
    slot_ = NoteTemporaryFile(JoinedPath(temp_).c_str());
  }
  if (old) {
    // The owner first: a change of owner clears the set-id bits of a mode.
    if (fchown(fd_, old->st_uid, old->st_gid) != 0 && fchown(fd_, -1, old->st_gid) != 0) {
      // Another group than one's own is kept only where the user may set it.
    }
    // Never the set-id or sticky bits: a name that was given a set-user-ID
    // file (a hard link to it) must not make the new table one.
    fchmod(fd_, old->st_mode & 0777);
  } else {
    fchmod(fd_, NewFileMode());
  }
  return true;
}

bool ReplacementFile::Create(const std::string& target) {
  Discard();
  error_ = 0;
  untrusted_ = {};
  finished_ = false;
  way_ = Way::kNone;
  if (target.empty()) {
    error_ = ENOENT;
    return false;
  }
  // The directories on the way are opened one by one, each link among them
  // followed only while it is trusted, and the file is made, linked and
  // renamed relative to the last one: nothing above the name can be
  // swapped between the check and the use. The links at the name itself
  // are followed by the same rule, and the directories of their target
  // opened the same way.
  std::string name = target;
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  const size_t slash = name.rfind('/');
  dir_ = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
  if (slash != std::string::npos) name.erase(0, slash + 1);
  dir_fd_ = OpenDirectoryTrusted(AT_FDCWD, dir_, &untrusted_);
  if (dir_fd_ < 0) {
    error_ = errno;
    return false;
  }
  TrustedTarget found;
  for (int hop = 0;; ++hop) {
    if (!ResolveTrusted(dir_fd_, name, &found, &untrusted_)) {
      error_ = errno;
      return false;
    }
    const size_t at = found.path.rfind('/');
    if (found.by_system || at == std::string::npos) break;
    if (hop >= 40) {
      error_ = ELOOP;
      return false;
    }
    const std::string dir = at == 0 ? "/" : found.path.substr(0, at);
    const int next = OpenDirectoryTrusted(dir_fd_, dir, &untrusted_);
    if (next < 0) {
      error_ = errno;
      return false;
    }
    close(dir_fd_);
    dir_fd_ = next;
    dir_ = dir.starts_with("/") ? dir : dir_ + "/" + dir;
    name = found.path.substr(at + 1);
  }
  target_ = found.path;
  if (!found.exists) {
    if (!CreateTemporary(nullptr)) {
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
    fd_ = OpenStream(dir_fd_, found, &error_);
    if (fd_ < 0) return false;
    way_ = Way::kStream;
    return true;
  }
  if (!S_ISREG(st.st_mode)) {
    error_ = ENODEV;  // a block device or a socket is never written
    return false;
  }
  // A name that the directory's owner may have linked to a file of root's:
  // neither replaced (its mode and owner would be copied) nor rewritten.
  if (IsLentHardLink(dir_fd_, target_, st)) {
    error_ = kRefusedHardLink;
    return false;
  }
  if (CreateTemporary(&st)) {
    way_ = Way::kReplace;
    return true;
  }
  error_ = errno;
  if (error_ != EACCES && error_ != EPERM) return false;
  // The directory is not ours, the file may be.
  fd_ = openat(dir_fd_, target_.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW);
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
  constexpr size_t kBufferBytes = 65536;
  // A piece as large as the buffer goes to the temporary file as it is,
  // without a copy (the reports hand on their text in such pieces).
  if (way_ == Way::kReplace && bytes.size() >= kBufferBytes) {
    FlushBuffer();
    if (!error_ && !WriteAll(fd_, bytes.data(), bytes.size())) error_ = errno;
    return;
  }
  buffer_.append(bytes);
  // A file rewritten in place, a device or a FIFO gets the whole text at
  // once when it is finished, so that a run that ends early leaves it as
  // it was.
  if (way_ == Way::kReplace && buffer_.size() >= kBufferBytes) FlushBuffer();
}

void ReplacementFile::FlushBuffer() {
  if (fd_ >= 0 && !error_ && !buffer_.empty() && !WriteAll(fd_, buffer_.data(), buffer_.size()))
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
          !WriteWaiting(fd_, buffer_.data(), buffer_.size(), options.stall_limit_ms,
                        options.writing_limit_ms))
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
    case Way::kNone: break;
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
  size_t written = 0;
  if (!error_ && !WriteAll(fd_, buffer_.data(), buffer_.size(), 0, &written)) {
    error_ = errno;
    // Nothing of the new text landed: the file is the old one again, without
    // the room reserved for the new text.
    struct stat now {};
    if (written == 0 && fstat(fd_, &now) == 0 && now.st_size != st.st_size &&
        ftruncate(fd_, st.st_size) != 0) {
      // The old text itself is whole; only room that was added stays.
    }
  }
  if (!error_ &&
      (ftruncate(fd_, length) != 0 || (fsync(fd_) != 0 && errno != EINVAL && errno != EROFS)))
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
    temp_ = NameUnnamedFile(fd_, dir_fd_, target_);
    if (temp_.empty()) {
      error_ = errno;
      Discard();
      return false;
    }
    slot_ = NoteTemporaryFile(JoinedPath(temp_).c_str());
    CloseFile();
  }
  if (renameat(dir_fd_, temp_.c_str(), dir_fd_, target_.c_str()) != 0) {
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
  if (!temp_.empty()) unlinkat(dir_fd_, temp_.c_str(), 0);
  ForgetTemporaryFile(slot_);
  slot_ = -1;
  temp_.clear();
  way_ = Way::kNone;
  if (dir_fd_ >= 0) close(dir_fd_);
  dir_fd_ = -1;
}

std::string ReplacementFile::JoinedPath(const std::string& name) const {
  return dir_ == "/" ? "/" + name : dir_ + "/" + name;
}

std::string ReplacementFile::reason() const {
  if (untrusted_) return UntrustedLinkText(untrusted_.owner);
  return FailureText(error_);
}

}  // namespace quorvel
