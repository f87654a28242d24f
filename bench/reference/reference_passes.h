// SPDX-License-Identifier: MIT
// The benchmark's reference program: the whole program with the literal
// passes (every ordered pair of entries in the tally, a read of the lists
// for every row), whose output must equal the program's.
#pragma once

#include "run/run.h"

namespace quorvel {

/// MergeEntriesPairwise, OrderEntriesPairwise, NodelistNameByScan and
/// PointlistNameByScan as the run's passes.
RunPasses ReferencePasses();

}  // namespace quorvel
