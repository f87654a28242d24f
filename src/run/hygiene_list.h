// SPDX-License-Identifier: MIT
// --hygiene's list on standard output: one line a finding, in the kinds'
// order and then oldest first, then the count of each kind.
#pragma once

#include "outbound/hygiene.h"

namespace quorvel {

struct Console;

/// Writes `report`'s findings at `now` to `console`, each as "KIND  PATH  N
/// days  N bytes  ADVICE" (the path as the screen shows names: no control
/// byte reaches the terminal), then "hygiene: N KIND, ..." for every kind;
/// its failures go to standard error as "quorvel: cannot VERB PATH:
/// REASON". Returns the exit code: 2 after a failure, else 1 when anything
/// was found, else 0.
int WriteHygieneList(Console& console, const HygieneReport& report, long long now);

}  // namespace quorvel
