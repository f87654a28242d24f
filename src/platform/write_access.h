// SPDX-License-Identifier: MIT
// Whether the running user may write a path, as --dump-config asks it of
// each output before a run does.
#pragma once

#include <string>

namespace quorvel {

/// 0 when the process, by its effective user and groups, may write `path`
/// (a directory: make and rename names in it, so write and search), else
/// the errno that tells why not (EACCES, EROFS, ENOENT, ...).
int WriteAccessError(const std::string& path, bool directory);

}  // namespace quorvel
