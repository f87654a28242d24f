// SPDX-License-Identifier: MIT
#include "names/name_sources.h"

#include <algorithm>
#include <cstdint>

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

namespace {

uint64_t Key(const NameEntry& e) { return AddressKey(e.address); }

}  // namespace

const NameEntry* FindName(NameSources& sources, const FidoAddress& address) {
  std::vector<const NameEntry*>& index = sources.name_index;
  if (!sources.name_index_built) {
    for (const NameEntry& entry : sources.settings.name_table)
      if (!entry.display_name.empty()) index.push_back(&entry);
    // Stable, so that of several rows for one address the first stays first.
    std::stable_sort(index.begin(), index.end(),
                     [](const NameEntry* a, const NameEntry* b) { return Key(*a) < Key(*b); });
    sources.name_index_built = true;
  }
  const uint64_t key = AddressKey(address);
  auto it = std::lower_bound(index.begin(), index.end(), key,
                             [](const NameEntry* e, uint64_t k) { return Key(*e) < k; });
  return it != index.end() && Key(**it) == key ? *it : nullptr;
}

}  // namespace quorvel
