// SPDX-License-Identifier: MIT
#include "platform/write_access.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace quorvel {

int WriteAccessError(const std::string& path, bool directory) {
  // The effective ids: those a run that took run_as's identity writes with.
  const int mode = directory ? W_OK | X_OK : W_OK;
  return faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0 ? 0 : errno;
}

}  // namespace quorvel
