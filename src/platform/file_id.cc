// SPDX-License-Identifier: MIT
#include "platform/file_id.h"

#include <sys/stat.h>

namespace quorvel {

std::optional<FileId> IdOf(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

}  // namespace quorvel
