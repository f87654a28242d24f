// SPDX-License-Identifier: MIT
#include "tally/pairwise.h"

#include <utility>

#include "tally/tally.h"

namespace quorvel {

void MergeEntriesPairwise(EntryTable& table) {
  std::vector<OutboundEntry>& e = table.entries;
  const size_t n = e.size();
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = 0; j < n; ++j) {
      if (i == j || !(e[i].address == e[j].address))
        continue;
      if (EarlierDate(e[i].date, e[j].date))
        e[j].date = e[i].date;
      else
        e[i].date = e[j].date;
      e[i].files += e[j].files;
      e[i].bytes += e[j].bytes;
      e[j].files = 0;
      e[j].bytes = 0;
    }
  }
}

void OrderEntriesPairwise(EntryTable& table) {
  std::vector<OutboundEntry>& e = table.entries;
  const size_t n = e.size();
  // Nodes.
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = 0; j < n; ++j) {
      const FidoAddress& a = e[i].address;
      const FidoAddress& b = e[j].address;
      if (i != j && a.zone == b.zone && a.net == b.net && a.node < b.node)
        std::swap(e[i], e[j]);
    }
  }
  // Points.
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = 0; j < n; ++j) {
      const FidoAddress& a = e[i].address;
      const FidoAddress& b = e[j].address;
      if (i != j && a.zone == b.zone && a.net == b.net && a.node == b.node &&
          a.point < b.point)
        std::swap(e[i], e[j]);
    }
  }
}

}  // namespace quorvel
