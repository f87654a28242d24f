// SPDX-License-Identifier: MIT
#include "platform/configuration_owner.h"

#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace quorvel {
namespace {

/// The user's name, or its number when the user database knows none.
std::string UserName(uid_t uid) {
  std::vector<char> buffer(16384);
  struct passwd entry;
  struct passwd* found = nullptr;
  while (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
         buffer.size() < (1u << 20))
    buffer.resize(buffer.size() * 2);
  return found ? std::string(found->pw_name) : std::to_string(uid);
}

}  // namespace

bool RunsAsRoot() { return geteuid() == 0; }

std::optional<std::string> RefusedConfiguration(const LineReader& file) {
  if (!RunsAsRoot()) return std::nullopt;
  if (file.owner() != 0) return "owned by " + UserName(file.owner()) + ", not root";
  if ((file.mode() & (S_IWGRP | S_IWOTH)) != 0) return "group or others may write it";
  return std::nullopt;
}

}  // namespace quorvel
