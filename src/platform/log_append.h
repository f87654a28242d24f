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

}  // namespace quorvel
