// SPDX-License-Identifier: MIT
#include "platform/identity.h"

#include <grp.h>
#include <pwd.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace quorvel {

std::string UserName(uid_t uid) {
  std::vector<char> buffer(16384);
  struct passwd entry;
  struct passwd* found = nullptr;
  while (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
         buffer.size() < (1u << 20))
    buffer.resize(buffer.size() * 2);
  return found ? std::string(found->pw_name) : std::to_string(uid);
}

IdentityResult TakeIdentity(const std::string& user) {
  using Outcome = IdentityResult::Outcome;
  if (geteuid() != 0) return {Outcome::kNotRoot, 0};
  std::vector<char> buffer(16384);
  struct passwd entry;
  struct passwd* found = nullptr;
  int error;
  while ((error = getpwnam_r(user.c_str(), &entry, buffer.data(), buffer.size(), &found)) ==
             ERANGE &&
         buffer.size() < (1u << 20))
    buffer.resize(buffer.size() * 2);
  if (!found) {
    // No entry, with or without a reason (ENOENT and the like say the same).
    if (error == 0 || error == ENOENT || error == ESRCH || error == EBADF || error == EPERM)
      return {Outcome::kNoSuchUser, 0};
    return {Outcome::kFailed, error};
  }
  const uid_t uid = entry.pw_uid;
  const gid_t gid = entry.pw_gid;
  // The groups first: once the user is taken, they can no longer be set.
  if (initgroups(entry.pw_name, gid) != 0) return {Outcome::kFailed, errno};
  if (setgid(gid) != 0) return {Outcome::kFailed, errno};
  if (setuid(uid) != 0) return {Outcome::kFailed, errno};
  // Root cannot come back: a user other than root that could set uid 0
  // again kept a saved id of root.
  if (uid != 0 && (setuid(0) == 0 || geteuid() != uid || getuid() != uid || getegid() != gid))
    return {Outcome::kFailed, EPERM};
  return {Outcome::kTaken, 0};
}

}  // namespace quorvel
