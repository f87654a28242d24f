// SPDX-License-Identifier: MIT
#include "run/run_as.h"

#include <cstring>

#include "config/settings.h"
#include "platform/identity.h"
#include "platform/warning.h"

namespace quorvel {

std::optional<std::string> TakeRunAsIdentityOrTell(const Settings& settings) {
  if (settings.run_as.empty()) return std::nullopt;
  const IdentityResult taken = TakeIdentity(settings.run_as);
  switch (taken.outcome) {
    case IdentityResult::Outcome::kTaken:
    case IdentityResult::Outcome::kNotRoot: return std::nullopt;
    case IdentityResult::Outcome::kNoSuchUser: return std::string("no such user");
    case IdentityResult::Outcome::kFailed: return std::string(strerror(taken.error));
  }
  return std::string("no such user");
}

bool TakeRunAsIdentity(const Settings& settings, Console& console) {
  std::optional<std::string> refused = TakeRunAsIdentityOrTell(settings);
  if (refused) WarnCannot(console, "run as", settings.run_as, *refused);
  return !refused;
}

}  // namespace quorvel
