// SPDX-License-Identifier: MIT
// The identity the program runs as: a run started by root can take the
// identity of the mailer's user before it touches anything that user owns.
#pragma once

#include <sys/types.h>

#include <string>

namespace quorvel {

/// The name of the user `uid`, or its number when the user database knows
/// none.
std::string UserName(uid_t uid);

/// Whether the user `uid` belongs to the group `gid`: as its own group or
/// as a member the group database names.
bool UserInGroup(uid_t uid, gid_t gid);

/// What TakeIdentity came to.
struct IdentityResult {
  enum class Outcome {
    kTaken,       // the process now runs as the user, with the user's groups
    kNotRoot,     // started as another user than root: nothing changed
    kNoSuchUser,  // the user database knows no such user: nothing changed
    kFailed,      // a system call failed (errno in `error`)
  };
  Outcome outcome = Outcome::kTaken;
  int error = 0;
};

/// When the process runs as root, takes the identity of `user` for good:
/// its supplementary groups, then its group, then the user itself (real,
/// effective and saved ids alike, so that root cannot be taken back). A
/// process that does not run as root is left as it is.
IdentityResult TakeIdentity(const std::string& user);

}  // namespace quorvel
