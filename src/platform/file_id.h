// SPDX-License-Identifier: MIT
// Whether two paths name the same directory: by device and inode, so that
// another spelling of a path (a link, "..", a second slash) is no second
// directory.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quorvel {

struct FileId {
  uint64_t device = 0;
  uint64_t inode = 0;
  friend bool operator==(const FileId&, const FileId&) = default;
};

/// The device and inode of what `path` names, links followed; nothing when
/// it cannot be looked up.
std::optional<FileId> IdOf(const std::string& path);

}  // namespace quorvel
