// SPDX-License-Identifier: MIT
// --hygiene's list on standard output: one line a finding, in the kinds'
// order and then oldest first, then the count of each kind.
#pragma once

#include "outbound/hygiene.h"

namespace quorvel {

struct Console;
struct RunEnvironment;

/// Writes `report`'s findings at `now` to `console`, each as "KIND  PATH  N
/// days  N bytes  ADVICE" (the path as the screen shows names: no control
/// byte reaches the terminal), then "hygiene: N KIND, ..." for every kind.
void WriteHygieneList(Console& console, const HygieneReport& report, long long now);

/// --hygiene: the configuration taken as a run takes it (run_as, binkd's
/// zone areas), without its screen lines or pauses; then every zone area
/// walked as a run walks it, without waiting for a flow file, and the list
/// written. Nothing in the outbound is written, renamed or removed. What
/// cannot be listed or read is told on standard error as it is met, as
/// "quorvel: cannot VERB PATH: REASON". Exit code 2 after such a failure,
/// and when a configuration or a binkd file cannot be read or is refused or
/// an identity cannot be taken; else 1 when anything was found, else 0.
int Hygiene(RunEnvironment& env);

}  // namespace quorvel
