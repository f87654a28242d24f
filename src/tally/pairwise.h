// SPDX-License-Identifier: MIT
// The merging and ordering passes in their literal form: every ordered pair
// of positions, each test reading the table as the pass has left it so far.
// Quadratic; they define the table that MergeEntries and OrderEntries must
// give, and serve tests and benchmarks as the reference.
#pragma once

#include "outbound/entry.h"

namespace quorvel {

/// For i, then j: entries of one address (i != j) both take the earlier
/// date, and j's files and bytes (and kinds, when kept) move into i.
void MergeEntriesPairwise(EntryTable& table);

/// The node pass (same zone and net, node(i) < node(j): exchange), then
/// the point pass (same zone, net and node, point(i) < point(j)); each
/// exchange takes the kinds along.
void OrderEntriesPairwise(EntryTable& table);

}  // namespace quorvel
