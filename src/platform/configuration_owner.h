// SPDX-License-Identifier: MIT
// A configuration that root reads must be root's alone, as cron, sshd and
// logrotate want theirs: another user who may change it could lead a run
// by root anywhere.
#pragma once

#include <optional>
#include <string>

#include "platform/line_reader.h"

namespace quorvel {

/// Whether the program runs as root now (after any switch to run_as).
bool RunsAsRoot();

/// Why a program that runs as root does not use the configuration file
/// opened in `file`: "owned by USER, not root", or "group or others may
/// write it"; nothing when root owns it and only root may write it, and
/// nothing when the program does not run as root.
std::optional<std::string> RefusedConfiguration(const LineReader& file);

}  // namespace quorvel
