// SPDX-License-Identifier: MIT
// --hygiene's list on standard output: one line a finding, in the kinds'
// order and then oldest first, then the count of each kind.
#pragma once

#include <vector>

#include "config/settings.h"
#include "outbound/hygiene.h"
#include "outbound/unconfigured.h"
#include "outbound/zone_area_listing.h"

namespace quorvel {

struct Console;
struct RunEnvironment;

/// Writes `report`'s findings at `now` to `console`, each as "KIND  PATH  N
/// days  N bytes  ADVICE" (the path as the screen shows names: no control
/// byte reaches the terminal), then "hygiene: N KIND, ..." for every kind;
/// its failures go to standard error as "quorvel: cannot VERB PATH:
/// REASON". Returns the exit code: 2 after a failure, else 1 when anything
/// was found, else 0.
int WriteHygieneList(Console& console, const HygieneReport& report, long long now);

/// What --hygiene finds in the zone areas of `settings` as `listings`
/// (ListZoneAreas) hold them, with `unconfigured`, the zone directories
/// beside them that no line covers (FindUnconfiguredZoneAreas).
HygieneReport FindHygieneOf(const Settings& settings, const std::vector<ZoneAreaListing>& listings,
                            const UnconfiguredZoneAreas& unconfigured, long long now);

/// --hygiene: the configuration taken as a run takes it (run_as, binkd's
/// zone areas), without its screen lines or pauses; then every zone area's
/// directory and point directories listed, their flow files read and the
/// list written. Nothing in the outbound is written, renamed or removed.
/// A configuration or a binkd file that cannot be read or is refused, and
/// an identity that cannot be taken, end it with exit code 2.
int Hygiene(RunEnvironment& env);

}  // namespace quorvel
