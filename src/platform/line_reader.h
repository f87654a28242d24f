// SPDX-License-Identifier: MIT
// DOS text from other programs read line by line: CR LF, LF or CR line
// ends, the Ctrl-Z end.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/regular_file.h"

namespace quorvel {

constexpr size_t kMaxLineLength = 255;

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
  /// The owner and the mode of the file as it was opened.
  unsigned owner() const { return owner_; }
  unsigned mode() const { return mode_; }
  /// The errno of a read that failed since the open; 0 when none did. A
  /// line cut short by the failure is not given.
  int error() const { return error_; }

 private:
  bool Fill();
  int fd_ = -1;
  int error_ = 0;
  long long mtime_ = 0;
  long long size_ = 0;  // at the open
  unsigned owner_ = 0;
  unsigned mode_ = 0;
  long long read_ = 0;
  bool ended_ = false;
  /// 64 KiB, taken when a file is first opened, so that a reader costs
  /// little on the stack.
  std::unique_ptr<char[]> buffer_;
  size_t pos_ = 0;
  size_t len_ = 0;
  size_t eot_ = 0;        // the buffer's first end-of-text mark, or len_
  std::string spanning_;  // a line that the buffer does not hold whole
};

/// Opens the text file at `path` into `reader`. The real one is
/// LineReader::Open; tests put in one that counts the opens or fails a
/// given number of times (flow files, list files).
using LineReaderOpener = std::function<OpenResult(const std::string& path, LineReader* reader)>;

}  // namespace quorvel
