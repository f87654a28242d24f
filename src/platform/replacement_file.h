// SPDX-License-Identifier: MIT
// Output files replaced whole: display files, the reports, rewritten in
// place where they cannot be replaced.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/trusted_open.h"

namespace quorvel {

/// How long a device or a FIFO written in place may take nothing before its
/// write fails.
constexpr int kStallLimitMs = 10000;
/// How long the writing of a device or a FIFO may last in all.
constexpr int kWritingLimitMs = 60000;

/// Where a writer of an output puts its text: an output file of the run,
/// or in a test, memory.
struct TextOutput {
  virtual ~TextOutput() = default;
  virtual void Write(std::string_view bytes) = 0;
};

/// An output file of the run (a display file, the JSON report) made ready
/// before anything is written, and put in place only when it is complete.
///
/// A regular file is replaced: the text goes to a temporary file beside it
/// that takes the old file's permission bits (0777 at most: never set-id or
/// sticky) and its owner and group where the user may set them (a new file
/// gets 0644 less the umask), renamed over it by
/// Commit, so readers never see a half-written file. Where the file system
/// allows, the temporary file has no name until Commit. A symbolic link of
/// the running user or of root is followed: the file it points to is the
/// one replaced; another user's link fails the creation (EACCES) and
/// nothing is written through it. A character device or a FIFO (/dev/null,
/// a BBS's pipe) reached by such a name is written in place, never
/// replaced, and without blocking: one without a reader fails the
/// creation, one that takes nothing for `options.stall_limit_ms`, or
/// whose writing lasts more than `options.writing_limit_ms` in all, fails
/// the write (ETIMEDOUT). When the file's directory is not writable but the
/// file is (a text directory owned by another user), the file is rewritten
/// in place by Commit: its room reserved first, then written from its
/// start, and cut to the new length only when all of it is written. While
/// a named temporary file exists it is noted for the signal handler, which
/// removes it.
struct ReplacementFile : TextOutput {
  ReplacementFile() = default;
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;
  ~ReplacementFile() override { Discard(); }

  /// Makes `target` ready to be written: false (and errno in `error()`)
  /// when it is a directory, its directory is missing, or it can be neither
  /// replaced nor rewritten. Nothing the target holds is changed yet.
  bool Create(const std::string& target);
  /// Adds bytes; a failed write is remembered and reported by Finish.
  void Write(std::string_view bytes) override;
  /// Makes the file ready to take its target's place without touching the
  /// target, so that two files can both be known complete before either
  /// replaces its target: a temporary file is written out and synced to
  /// the disk, a file to be rewritten in place gets its room reserved, a
  /// device or a FIFO is written. False, with the reason in `error()`, when
  /// that failed.
  bool Finish();
  /// Finishes the file (if that was not done), then renames the temporary
  /// file over the target, or rewrites the target in place. False, with
  /// the reason in `error()`, when the file was not complete or the rename
  /// or the rewrite failed; a temporary file is then removed and the target
  /// left as it was.
  bool Commit();
  /// Removes the temporary file, leaving the target as it was.
  void Discard();
  bool is_open() const { return fd_ >= 0; }
  int error() const { return error_; }
  /// The failure as a stderr line tells it: "a link that USER owns" for
  /// another user's link on the way, else the errno's text.
  std::string reason() const;

  /// What tests may change.
  struct Options {
    int stall_limit_ms = kStallLimitMs;
    int writing_limit_ms = kWritingLimitMs;
    /// An unnamed temporary file where the file system allows; false
    /// always names it at once.
    bool unnamed_temporary = true;
  };
  Options options;

 private:
  enum class Way { kNone, kReplace, kInPlace, kStream };
  bool CreateTemporary(const struct stat* old);
  /// `name` in the opened directory, as a path for the signal handler.
  std::string JoinedPath(const std::string& name) const;
  void FlushBuffer();
  void CloseFile();
  bool RewriteInPlace();
  Way way_ = Way::kNone;
  int fd_ = -1;
  int error_ = 0;
  bool finished_ = false;
  int slot_ = -1;       // the signal handler's note of temp_
  int dir_fd_ = -1;     // the target's directory, opened one by one
  std::string dir_;     // its path, for the signal handler's note
  std::string target_;  // the file's name in dir_fd_, no link at its end
  std::string temp_;    // the temporary file's name there; empty: none
  UntrustedLink untrusted_;
  std::string buffer_;
};

}  // namespace quorvel
