// SPDX-License-Identifier: MIT
// Text files as the program reads and writes them: DOS text from other
// programs (CR LF, LF or CR line ends, Ctrl-Z end), display files replaced
// whole, and the mailer's log appended to.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <sys/stat.h>

namespace quorvel {

constexpr size_t kMaxLineLength = 255;

/// Why an open failed: 0 for success, else an errno value. A path that is
/// not a regular file gives ENODEV (a FIFO, a socket or a device is never
/// opened for reading, so nothing can block on it). Every file here is
/// opened by the link rule of platform/trusted_open.h: another user's
/// symbolic link at the final name gives EACCES.
struct OpenResult {
  int error = 0;
  bool ok() const { return error == 0; }
};

/// Reads a text file line by line. A line ends at CR LF, at LF or at CR;
/// the character 26 ends the text; only the first 255 characters of a line
/// are kept, the rest is skipped. A read that fails (EIO and the like) ends
/// the lines as the end of the text would, but is kept in `error()`: the
/// caller tells it apart from the end.
struct LineReader {
  LineReader() = default;
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;
  ~LineReader() { Close(); }

  /// Opens a regular file for reading (never anything else).
  OpenResult Open(const std::string& path);
  /// Opens the regular file `name` of the open directory `dir_fd`.
  OpenResult OpenIn(int dir_fd, const std::string& name);
  /// Gives the next line; false at the end of the text or when a read
  /// failed (then `error()` is not 0).
  bool ReadLine(std::string* line);
  /// The same lines as ReadLine, as views that stay valid until the next
  /// call: a line that lies whole in the read buffer is not copied.
  bool ReadLine(std::string_view* line);
  /// True when no character stands before the end of the text.
  bool AtEnd();
  void Close();
  bool is_open() const { return fd_ >= 0; }
  /// The modification time (Unix seconds) of the file as it was opened.
  long long modified() const { return mtime_; }
  /// The size in bytes of the file as it was opened.
  long long size() const { return size_; }
  /// The errno of a read that failed since the open; 0 when none did. A
  /// line cut short by the failure is not given.
  int error() const { return error_; }

 private:
  bool Fill();
  int fd_ = -1;
  int error_ = 0;
  long long mtime_ = 0;
  long long size_ = 0;  // at the open
  long long read_ = 0;
  bool ended_ = false;
  /// 64 KiB, taken when a file is first opened, so that a reader costs
  /// little on the stack.
  std::unique_ptr<char[]> buffer_;
  size_t pos_ = 0;
  size_t len_ = 0;
  size_t eot_ = 0;  // the buffer's first end-of-text mark, or len_
  std::string spanning_;  // a line that the buffer does not hold whole
};

/// Opens the text file at `path` into `reader`. The real one is
/// LineReader::Open; tests put in one that counts the opens or fails a
/// given number of times (flow files, list files).
using LineReaderOpener = std::function<OpenResult(const std::string& path, LineReader* reader)>;

/// How long a device or a FIFO written in place may take nothing before its
/// write fails.
constexpr int kStallLimitMs = 10000;

/// An output file of the run (a display file, the JSON report) made ready
/// before anything is written, and put in place only when it is complete.
///
/// A regular file is replaced: the text goes to a temporary file beside it
/// that takes the old file's mode (and its owner and group where the user
/// may set them; a new file gets 0644 less the umask), renamed over it by
/// Commit, so readers never see a half-written file. Where the file system
/// allows, the temporary file has no name until Commit. A symbolic link of
/// the running user or of root is followed: the file it points to is the
/// one replaced; another user's link fails the creation (EACCES) and
/// nothing is written through it. A character device or a FIFO (/dev/null,
/// a BBS's pipe) reached by such a name is written in place, never
/// replaced, and without blocking: one without a reader fails the
/// creation, one that takes nothing for `options.stall_limit_ms` fails the
/// write (ETIMEDOUT). When the file's directory is not writable but the
/// file is (a text directory owned by another user), the file is rewritten
/// in place by Commit: its room reserved first, then written from its
/// start, and cut to the new length only when all of it is written. While
/// a named temporary file exists it is noted for the signal handler, which
/// removes it.
struct ReplacementFile {
  ReplacementFile() = default;
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;
  ~ReplacementFile() { Discard(); }

  /// Makes `target` ready to be written: false (and errno in `error()`)
  /// when it is a directory, its directory is missing, or it can be neither
  /// replaced nor rewritten. Nothing the target holds is changed yet.
  bool Create(const std::string& target);
  /// Adds bytes; a failed write is remembered and reported by Finish.
  void Write(std::string_view bytes);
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

  /// What tests may change.
  struct Options {
    int stall_limit_ms = kStallLimitMs;
    /// An unnamed temporary file where the file system allows; false
    /// always names it at once.
    bool unnamed_temporary = true;
  };
  Options options;

 private:
  enum class Way { kNone, kReplace, kInPlace, kStream };
  bool CreateTemporary(const std::string& path, const struct stat* old);
  void FlushBuffer();
  void CloseFile();
  bool RewriteInPlace();
  Way way_ = Way::kNone;
  int fd_ = -1;
  int error_ = 0;
  bool finished_ = false;
  int slot_ = -1;  // the signal handler's note of temp_
  std::string target_;  // the file to replace, no link at its end
  std::string temp_;    // empty while the temporary file has no name
  std::string buffer_;
};

/// A small regular file read whole, as bytes, with the modification time
/// it had when it was opened. Nothing else is opened (a FIFO never blocks).
struct SmallFile {
  std::string bytes;
  long long modified = 0;  // Unix seconds
};

/// Reads the regular file at `path` when it holds at most `max_bytes`
/// bytes; a larger file gives EFBIG.
OpenResult ReadSmallFile(const std::string& path, size_t max_bytes, SmallFile* file);

/// Appends `line` (bytes, its line end included) to the file at `path` with
/// O_APPEND, creating the file when it is missing. Before the append, the
/// character 26s that end the file (within its last 128 bytes) are cut,
/// and only while the file's length is still the one just read;
/// `before_cut` (for tests) runs between the two. An append that fails
/// leaves no part of the line when the log has not grown otherwise since.
/// Only a regular file (or a new one) is written to, and none behind
/// another user's link.
OpenResult AppendLine(const std::string& path, std::string_view line,
                      const std::function<void()>& before_cut = {});

}  // namespace quorvel
