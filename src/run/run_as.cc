// SPDX-License-Identifier: MIT
#include "run/run_as.h"

#include "config/settings.h"
#include "platform/identity.h"
#include "platform/warning.h"

namespace quorvel {

bool TakeRunAsIdentity(const Settings& settings, Console& console) {
  if (settings.run_as.empty()) return true;
  const IdentityResult taken = TakeIdentity(settings.run_as);
  switch (taken.outcome) {
    case IdentityResult::Outcome::kTaken:
    case IdentityResult::Outcome::kNotRoot:
      return true;
    case IdentityResult::Outcome::kNoSuchUser:
      WarnCannot(console, "run as", settings.run_as, "no such user");
      return false;
    case IdentityResult::Outcome::kFailed:
      WarnCannot(console, "run as", settings.run_as, taken.error);
      return false;
  }
  return false;
}

}  // namespace quorvel
