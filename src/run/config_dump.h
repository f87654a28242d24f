// SPDX-License-Identifier: MIT
// --dump-config: how the configuration is read, line by line, without a
// run: the keywords that took each line and the values they gave, the
// lines that no keyword took, the values taken as 0 or empty although the
// line held text for them, and the paths that are not there.
#pragma once

#include <string>

#include "config/binkd_outbound.h"
#include "config/config_reader.h"
#include "outbound/unconfigured.h"

namespace quorvel {

struct Console;

/// Writes the dump of `reading` (the file `path` as the reader took it) to
/// `console`, with what `binkd` took from binkd's configuration under the
/// binkd_config line that counts, and after the lines the zone directories
/// beside the configured ones that no line covers (`unconfigured`);
/// returns how many findings it named.
int WriteConfigurationDump(Console& console, const std::string& path,
                           const ConfigurationReading& reading, const BinkdTaken& binkd = {},
                           const UnconfiguredZoneAreas& unconfigured = {});

}  // namespace quorvel
