// SPDX-License-Identifier: MIT
#include <algorithm>
#include <limits>

#include "names/name_index.h"

namespace quorvel {

void NameIndex::Add(uint64_t key, std::string_view field, size_t room) {
  field = field.substr(0, std::min({room, field.size(), kListNameLength}));
  // An arena beyond 4 GB is no list a mailer keeps; its rows are dropped
  // rather than given a wrapped offset.
  if (arena_.size() > std::numeric_limits<uint32_t>::max() - kListNameLength) return;
  rows_.push_back(Row{key, static_cast<uint32_t>(arena_.size()), static_cast<uint8_t>(field.size())});
  arena_.append(field);
}

void NameIndex::Seal(Keep keep) {
  // The stable sort keeps rows of one key in the order they were added. A
  // list kept in address order needs none.
  auto by_key = [](const Row& a, const Row& b) { return a.key < b.key; };
  if (!std::is_sorted(rows_.begin(), rows_.end(), by_key))
    std::stable_sort(rows_.begin(), rows_.end(), by_key);
  size_t out = 0;
  for (size_t i = 0; i < rows_.size();) {
    size_t end = i + 1;
    while (end < rows_.size() && rows_[end].key == rows_[i].key) ++end;
    rows_[out++] = rows_[keep == Keep::kFirst ? i : end - 1];
    i = end;
  }
  rows_.resize(out);
  rows_.shrink_to_fit();
  arena_.shrink_to_fit();
}

std::optional<std::string_view> NameIndex::Find(uint64_t key) const {
  auto it = std::lower_bound(rows_.begin(), rows_.end(), key,
                             [](const Row& row, uint64_t k) { return row.key < k; });
  if (it == rows_.end() || it->key != key) return std::nullopt;
  return std::string_view(arena_).substr(it->offset, it->length);
}

size_t NameIndex::MemoryBytes() const {
  return rows_.capacity() * sizeof(Row) + arena_.capacity();
}

uint64_t NodeKey(uint16_t zone, uint16_t net, uint16_t node) {
  return uint64_t{zone} << 32 | uint64_t{net} << 16 | node;
}


}  // namespace quorvel
