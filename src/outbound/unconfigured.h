// SPDX-License-Identifier: MIT
// Zone directories that no zone area line covers: a directory beside a
// configured zone area's, named like a zone directory of the same outbound,
// that holds outbound items. Never scanned into the table; only counted,
// for the outputs that tell of them (--dump-config, --check, the JSON
// report, the web page, the Prometheus file, --hygiene).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/settings.h"

namespace quorvel {

struct UnconfiguredZoneArea {
  std::string path;
  uint16_t zone = 0;
  /// Its flow files, packets and requests, and those of its point
  /// directories, with their own sizes (no flow file is read).
  int64_t items = 0;
  int64_t bytes = 0;
  long long oldest = 0;  // the oldest item's modification time
  friend bool operator==(const UnconfiguredZoneArea&, const UnconfiguredZoneArea&) = default;
};

struct UnconfiguredZoneAreas {
  /// By path.
  std::vector<UnconfiguredZoneArea> areas;
  /// Directories beside zone areas that could not be listed: silent but
  /// for a note in --dump-config.
  std::vector<std::pair<std::string, int>> unlisted;
};

/// The zone of `name` when it names a zone directory of the same outbound
/// as `configured` (the last part of a zone area's path): `NAME.ZZZ`
/// beside `NAME`, or `NAME` and other `NAME.ZZZ` beside `NAME.ZZZ`, ZZZ
/// three or four hexadecimal digits. `NAME` alone has `mainzone`.
std::optional<uint16_t> SiblingZone(std::string_view configured, std::string_view name,
                                    uint16_t mainzone);

/// Lists the directories that hold the configured zone areas and gives the
/// zone directories in them that no zone area names (device and inode) and
/// that hold outbound items.
UnconfiguredZoneAreas FindUnconfiguredZoneAreas(const Settings& settings);

}  // namespace quorvel
