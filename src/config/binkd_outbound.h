// SPDX-License-Identifier: MIT
// The zone areas that binkd's configuration gives: each domain's directory
// for its zone and the `DIR.ZZZ` directories beside it for theirs, placed
// where quorvel.cfg's binkd_config line stands.
#pragma once

#include <string>
#include <vector>

#include "config/binkd_config.h"
#include "config/settings.h"

namespace quorvel {

/// A zone area found from binkd's configuration, with the line that gave it.
struct BinkdZoneArea {
  ZoneArea area;
  BinkdPlace place;
  friend bool operator==(const BinkdZoneArea&, const BinkdZoneArea&) = default;
};

/// A directory whose listing failed with anything but "not there".
struct BinkdListFailure {
  std::string dir;
  int error = 0;
  friend bool operator==(const BinkdListFailure&, const BinkdListFailure&) = default;
};

/// The outbound of binkd's domains as the file system holds it now.
struct BinkdOutbound {
  /// Each domain's directory first (also when it is not there: it gives no
  /// bar), then the zone directories beside it by zone.
  std::vector<BinkdZoneArea> zone_areas;
  std::vector<BinkdNote> notes;
  std::vector<BinkdListFailure> failures;
};

/// Looks for each domain's zone directories: the directory that holds the
/// domain's is listed (on every run), and every directory in it named like
/// the domain's with a zone extension of three or four hexadecimal digits
/// is a zone area of that zone. A directory that is not there is silent
/// here and a finding in the notes.
BinkdOutbound FindBinkdOutbound(const BinkdConfiguration& config);

/// What taking binkd's configuration into the settings came to.
struct BinkdTaken {
  BinkdConfiguration config;
  BinkdOutbound outbound;
  /// Notes of the zone areas and values taken, for --dump-config.
  std::vector<BinkdNote> notes;
};

/// Reads the binkd configuration that `settings` names (nothing when it
/// names none) and puts its zone areas into `settings` where the
/// binkd_config line stands, but not a directory that a zone area line of
/// quorvel.cfg names (device and inode: that line wins), nor one twice;
/// `kill-old-bsy`, rounded up to whole hours, becomes busy_stale_hours
/// unless quorvel.cfg set that. A refused file (config.refused()) gives
/// nothing at all. Call it after run_as took its identity.
BinkdTaken TakeBinkdConfiguration(Settings* settings);

}  // namespace quorvel
