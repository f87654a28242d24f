// SPDX-License-Identifier: MIT
#include "names/name_table.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "names/name_index.h"
#include "names/name_sources.h"

namespace quorvel {

const NameEntry* FindNameEntry(const Settings& settings, const FidoAddress& address) {
  // When several rows name one address, the first in the configuration
  // wins: a sysop reads the file from the top, and a later duplicate is
  // usually a leftover. A row whose line stopped before its display text
  // has no name to give and leaves the address to the lists.
  for (const NameEntry& entry : settings.name_table) {
    if (entry.address == address && !entry.display_name.empty()) return &entry;
  }
  return nullptr;
}

const NameEntry* FindName(NameSources& sources, const FidoAddress& address) {
  std::vector<std::pair<uint64_t, const NameEntry*>>& index = sources.name_index_;
  if (!sources.name_index_built_) {
    index.reserve(sources.settings.name_table.size());
    for (const NameEntry& entry : sources.settings.name_table)
      if (!entry.display_name.empty()) index.emplace_back(AddressKey(entry.address), &entry);
    // Stable, so that of several rows for one address the first stays first.
    std::stable_sort(index.begin(), index.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    sources.name_slots_.Build(index.size(), [&](size_t k) { return index[k].first; });
    sources.name_index_built_ = true;
  }
  const uint64_t key = AddressKey(address);
  const size_t i =
      sources.name_slots_.Find(key, index.size(), [&](size_t k) { return index[k].first; });
  return i != index.size() ? index[i].second : nullptr;
}

}  // namespace quorvel
