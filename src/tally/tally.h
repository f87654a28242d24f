// SPDX-License-Identifier: MIT
// Folding the entries of one address into one, and ordering each net's
// nodes and each node's points, in place on the zone area's table.
//
// The table's final order is the one fixed by the literal pairwise passes
// (pairwise.h): the report's row order between interleaved nets, and which
// position of a folded address carries its sums, follow from them. These
// functions give exactly that table in O(n log n).
#pragma once

#include "outbound/entry.h"

namespace quorvel {

/// True when `a` lies before `b` as a whole date (year, then month, then
/// day); a merged address keeps the earliest date one of its files has.
bool EarlierDate(const Date& a, const Date& b);

/// Each address's sums land at its last position, with the earliest date of
/// the group; the other entries of the address keep 0 files and 0 bytes.
/// Kept kinds go with the sums.
void MergeEntries(EntryTable& table);

/// Within each net (in the places the listing gave the net) the nodes
/// ascend, and within each node the points ascend; kept kinds move with
/// their entries.
void OrderEntries(EntryTable& table);

}  // namespace quorvel
