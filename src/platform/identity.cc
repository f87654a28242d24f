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

bool UserInGroup(uid_t uid, gid_t gid) {
  std::vector<char> buffer(16384);
  struct passwd user;
  struct passwd* found = nullptr;
  while (getpwuid_r(uid, &user, buffer.data(), buffer.size(), &found) == ERANGE &&
         buffer.size() < (1u << 20))
    buffer.resize(buffer.size() * 2);
  if (!found) return false;
  if (found->pw_gid == gid) return true;
  const std::string name = found->pw_name;
  std::vector<char> group_buffer(16384);
  struct group group;
  struct group* group_found = nullptr;
  while (getgrgid_r(gid, &group, group_buffer.data(), group_buffer.size(), &group_found) ==
             ERANGE &&
         group_buffer.size() < (1u << 20))
    group_buffer.resize(group_buffer.size() * 2);
  if (!group_found) return false;
  for (char** member = group_found->gr_mem; member && *member; ++member)
    if (name == *member) return true;
  return false;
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
