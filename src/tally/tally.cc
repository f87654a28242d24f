// STUB: to be written.
#include "tally/tally.h"

namespace quorvel {
void MergeEntries(EntryTable&) {}
void OrderEntries(EntryTable&) {}
}  // namespace quorvel
