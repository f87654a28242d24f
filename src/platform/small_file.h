// SPDX-License-Identifier: MIT
// A small file read whole: the hold and try files of the mailer.
#pragma once

#include <cstddef>
#include <string>

#include "platform/regular_file.h"

namespace quorvel {

/// A small regular file read whole, as bytes, with the modification time
/// it had when it was opened. Nothing else is opened (a FIFO never blocks).
struct SmallFile {
  std::string bytes;
  long long modified = 0;  // Unix seconds
};

/// Reads the regular file at `path` (from the directory `dir_fd`) when it
/// holds at most `max_bytes` bytes; a larger file gives EFBIG.
OpenResult ReadSmallFile(const std::string& path, size_t max_bytes, SmallFile* file,
                         int dir_fd = AT_FDCWD);

}  // namespace quorvel
