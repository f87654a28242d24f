// SPDX-License-Identifier: MIT
// Reading one flow file: its entry, the files it lists, and the waiting
// while the mailer holds it.
#pragma once

#include <optional>
#include <string_view>

#include "outbound/scan.h"

namespace quorvel {

/// Makes the entry of the flow file `item`; waits while it exists but
/// cannot be opened.
ScanResult ReadFlowFile(Scanner& scanner, const Item& item);

/// The listed path of one flow-file line, or nothing when it lists no file.
/// Leading blanks, "#", "^", "-" and "@" are dropped one at a time in any
/// mix; a rest of 0 or 1 characters lists nothing.
std::optional<std::string_view> ListedPath(std::string_view line);

}  // namespace quorvel
