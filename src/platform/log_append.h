// SPDX-License-Identifier: MIT
// A line appended to the mailer's log, whole or not at all.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/regular_file.h"

namespace quorvel {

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

/// The log as a run appends its lines to it: the log's directory is opened
/// by the link rule at the first line and kept open to the end of the run,
/// so that a line costs only the log's own open, append and close (the way
/// to the directory is not walked once a line). Each line is appended as
/// AppendLine does, the log opened anew by its name in that directory: a
/// log rotated since the last line is not written to, its successor is. A
/// directory that could not be opened is tried again at the next line.
class LogFile {
 public:
  LogFile() = default;
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;
  ~LogFile();

  /// Appends `line` to the log at `path`, as AppendLine.
  OpenResult Append(const std::string& path, std::string_view line,
                    const std::function<void()>& before_cut = {});

 private:
  std::string dir_;  // the directory held, as the path names it
  int dir_fd_ = -1;
};

}  // namespace quorvel
