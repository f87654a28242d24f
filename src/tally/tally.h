// Folding the entries of one address into one, and ordering each net's
// nodes and each node's points, in place on the zone area's table.
#pragma once

#include "outbound/entry.h"

namespace quorvel {

/// Each address's sums land at its last position, with the earliest date of
/// the group; the other entries of the address keep 0 files and 0 bytes.
void MergeEntries(EntryTable& table);

/// Within each net (in the places the listing gave the net) the nodes
/// ascend, and within each node the points ascend.
void OrderEntries(EntryTable& table);

}  // namespace quorvel
