// SPDX-License-Identifier: MIT
#include "platform/configuration_owner.h"

#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/identity.h"

namespace quorvel {

bool RunsAsRoot() { return geteuid() == 0; }

std::optional<std::string> RefusedConfiguration(const LineReader& file) {
  if (!RunsAsRoot()) return std::nullopt;
  if (file.owner() != 0) return "owned by " + UserName(file.owner()) + ", not root";
  if ((file.mode() & (S_IWGRP | S_IWOTH)) != 0) return "group or others may write it";
  return std::nullopt;
}

}  // namespace quorvel
