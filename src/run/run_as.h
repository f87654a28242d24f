// SPDX-License-Identifier: MIT
// run_as: a run started as root takes the identity of the configured user
// (the mailer's) before it looks at anything that user can write.
#pragma once

#include <optional>
#include <string>

namespace quorvel {

struct Console;
struct Settings;

/// Takes the identity that the configuration's `run_as` names when the
/// program was started as root; started as anyone else, or without
/// `run_as`, nothing changes. Every way of running that reads the
/// outbound or the lists or writes an output (the table, and each other
/// mode that looks at the configured files) calls it right after the
/// configuration is read, before it opens anything else. False, after the
/// line "quorvel: cannot run as USER: REASON" on standard error, when the
/// user does not exist or cannot be taken: the caller then ends with exit
/// code 1 and publishes nothing.
bool TakeRunAsIdentity(const Settings& settings, Console& console);

/// The same without the line: the reason when the identity could not be
/// taken (the monitoring check tells it in its own line), else nothing.
std::optional<std::string> TakeRunAsIdentityOrTell(const Settings& settings);

}  // namespace quorvel
