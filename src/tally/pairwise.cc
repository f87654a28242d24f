// SPDX-License-Identifier: MIT
#include "tally/pairwise.h"

#include <algorithm>
#include <utility>

#include "tally/tally.h"

namespace quorvel {

void MergeEntriesPairwise(EntryTable& table) {
  std::vector<OutboundEntry>& e = table.entries;
  EntryKindsColumn& kinds = table.kinds;
  const size_t n = e.size();
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = 0; j < n; ++j) {
      if (i == j || !(e[i].address == e[j].address)) continue;
      if (EarlierDate(e[i].date, e[j].date))
        e[j].date = e[i].date;
      else
        e[i].date = e[j].date;
      // Both hold the older waiting age, as both hold the earlier date.
      e[i].waiting_since = e[j].waiting_since = std::min(e[i].waiting_since, e[j].waiting_since);
      e[i].files += e[j].files;
      e[i].bytes += e[j].bytes;
      e[i].locked = e[i].locked || e[j].locked;
      e[j].files = 0;
      e[j].bytes = 0;
      e[j].locked = false;
      if (!kinds.empty()) {
        AddKinds(kinds[i], kinds[j]);
        kinds[j] = EntryKinds();
      }
    }
  }
}

void OrderEntriesPairwise(EntryTable& table) {
  std::vector<OutboundEntry>& e = table.entries;
  EntryKindsColumn& kinds = table.kinds;
  const size_t n = e.size();
  auto exchange = [&](size_t i, size_t j) {
    std::swap(e[i], e[j]);
    if (!kinds.empty()) std::swap(kinds[i], kinds[j]);
  };
  // Nodes.
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = 0; j < n; ++j) {
      const FidoAddress& a = e[i].address;
      const FidoAddress& b = e[j].address;
      if (i != j && a.zone == b.zone && a.net == b.net && a.node < b.node) exchange(i, j);
    }
  }
  // Points.
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = 0; j < n; ++j) {
      const FidoAddress& a = e[i].address;
      const FidoAddress& b = e[j].address;
      if (i != j && a.zone == b.zone && a.net == b.net && a.node == b.node && a.point < b.point)
        exchange(i, j);
    }
  }
}

}  // namespace quorvel
