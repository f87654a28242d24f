// SPDX-License-Identifier: MIT
#include <algorithm>
#include <cstring>
#include <limits>

#include "names/name_index.h"

namespace quorvel {

void NameIndex::Add(uint64_t key, std::string_view field, size_t room) {
  // The name is taken here, as it is stored.
  char taken[kListNameLength];
  const size_t length = TakeListName(field, taken, std::min(room, kListNameLength));
  if (used_ + 1 + length > kBlockBytes) {
    // An arena beyond 4 GB is no list a mailer keeps; its rows are dropped
    // rather than given a wrapped place.
    if ((blocks_.size() + 1) * kBlockBytes > std::numeric_limits<uint32_t>::max()) return;
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlockBytes));
    used_ = 0;
  }
  char* to = blocks_.back().get() + used_;
  to[0] = static_cast<char>(length);
  std::memcpy(to + 1, taken, length);
  // Grown by half, not doubled: the rows of a large nodelist are most of
  // the index.
  if (rows_.size() == rows_.capacity())
    rows_.reserve(rows_.capacity() + rows_.capacity() / 2 + 256);
  rows_.push_back(Row{static_cast<uint32_t>(key >> 32), static_cast<uint32_t>(key),
                      static_cast<uint32_t>((blocks_.size() - 1) * kBlockBytes + used_)});
  used_ += 1 + length;
}

namespace {

bool KeyBelow(const NameIndex::Row& a, const NameIndex::Row& b) { return a.key() < b.key(); }

// Sorts by key, rows of one key in the order they were added. The rows
// that keep key order stay in place; the few that break it (a nodelist's
// region lines, which stand out of net order before their nets) are taken
// aside, sorted and merged back from the end. Every kept row of a key
// stands before the rows of that key taken aside, so the merge keeps a
// kept row first.
void SortByKey(std::vector<NameIndex::Row>& rows) {
  // Counted first: when most rows would go aside (lists that interleave
  // point by point), the general sort is cheaper.
  size_t stray = 0;
  uint64_t last = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (i > 0 && rows[i].key() < last)
      ++stray;
    else
      last = rows[i].key();
  }
  if (stray == 0) return;
  if (stray * 2 > rows.size()) {
    std::stable_sort(rows.begin(), rows.end(), KeyBelow);
    return;
  }
  std::vector<NameIndex::Row> aside;
  aside.reserve(stray);
  size_t kept = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (kept > 0 && rows[i].key() < rows[kept - 1].key())
      aside.push_back(rows[i]);
    else
      rows[kept++] = rows[i];
  }
  SortByKey(aside);
  size_t out = rows.size(), from_kept = kept, from_aside = aside.size();
  while (from_aside > 0) {
    if (from_kept > 0 && aside[from_aside - 1].key() < rows[from_kept - 1].key())
      rows[--out] = rows[--from_kept];
    else
      rows[--out] = aside[--from_aside];
  }
}

}  // namespace

void NameIndex::Seal(Keep keep) {
  SortByKey(rows_);
  size_t out = 0;
  for (size_t i = 0; i < rows_.size();) {
    size_t end = i + 1;
    while (end < rows_.size() && rows_[end].key() == rows_[i].key()) ++end;
    rows_[out++] = rows_[keep == Keep::kFirst ? i : end - 1];
    i = end;
  }
  // The spare room is kept: giving it back would copy the rows, and the
  // copy beside them would be the run's peak.
  rows_.resize(out);
  slots_.Build(rows_.size(), [&](size_t k) { return rows_[k].key(); });
}

std::optional<std::string_view> NameIndex::Find(uint64_t key) const {
  const size_t i = slots_.Find(key, rows_.size(), [&](size_t k) { return rows_[k].key(); });
  if (i == rows_.size()) return std::nullopt;
  const char* at = blocks_[rows_[i].at / kBlockBytes].get() + rows_[i].at % kBlockBytes;
  return std::string_view(at + 1, static_cast<unsigned char>(at[0]));
}

size_t NameIndex::MemoryBytes() const {
  return rows_.capacity() * sizeof(Row) + blocks_.size() * kBlockBytes +
         blocks_.capacity() * sizeof(blocks_[0]) + slots_.MemoryBytes();
}

uint64_t NodeKey(uint16_t zone, uint16_t net, uint16_t node) {
  return uint64_t{zone} << 32 | uint64_t{net} << 16 | node;
}

}  // namespace quorvel
