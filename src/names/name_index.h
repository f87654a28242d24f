// SPDX-License-Identifier: MIT
// The run-wide indexes behind NodelistName and PointlistName: every list
// file is read once, the first time a row needs it, and the names it gives
// are kept compactly for the rest of the run.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "names/list_line.h"

namespace quorvel {

/// The first of `size` ascending keys (`key_at(i)` for i below `size`)
/// that is not below `key`, as std::lower_bound finds it, in steps that
/// halve the part left without a branch on the comparison: the rows of a
/// table ask in the listing's order of their nets, which no processor
/// foresees, and a search whose every step is guessed wrong half the time
/// costs more than its loads.
template <typename KeyAt>
size_t LowerBound(size_t size, uint64_t key, KeyAt key_at) {
  if (size == 0) return 0;
  size_t base = 0;
  while (size > 1) {
    const size_t half = size / 2;
    base = key_at(base + half) < key ? base + half : base;
    size -= half;
  }
  return base + (key_at(base) < key ? 1 : 0);
}

/// Names keyed by a packed address. The fields live in a text arena of
/// fixed blocks and the rows in one vector sorted by key, so 40,000 names
/// cost well under 2 MB; the lists add only the names of the held
/// addresses.
struct NameIndex {
  /// Which of several rows with one key survives a Seal.
  enum class Keep { kFirst, kLast };

  /// Stores `field`, of which only its first `room` characters are kept:
  /// the rest can never reach the 31-character name.
  void Add(uint64_t key, std::string_view field, size_t room);
  /// Sorts the rows added so far and keeps one row per key.
  void Seal(Keep keep);
  /// The field stored for `key`; only valid after Seal.
  std::optional<std::string_view> Find(uint64_t key) const;

  size_t size() const { return rows_.size(); }
  /// The heap memory the index holds.
  size_t MemoryBytes() const;

  /// One name: its key (in two halves, so that a row takes 12 bytes) and
  /// where its field lies in the arena, behind a byte holding its length.
  struct Row {
    uint32_t key_high;
    uint32_t key_low;
    uint32_t at;
    uint64_t key() const { return uint64_t{key_high} << 32 | key_low; }
  };

 private:
  /// The arena's blocks: a full block is never moved or copied, so a
  /// large list costs its names and no spare room (a string grown by
  /// doubling holds up to twice them, and a copy when it is shrunk).
  static constexpr size_t kBlockBytes = size_t{1} << 16;
  std::vector<Row> rows_;
  std::vector<std::unique_ptr<char[]>> blocks_;
  size_t used_ = kBlockBytes;  // in the last block
};

uint64_t NodeKey(uint16_t zone, uint16_t net, uint16_t node);

/// The nodelist of a run: the name of the last line that names each node.
struct NodelistIndex {
  NameIndex names;
  bool opened = false;  // the file could be opened and was read
};

/// The pointlists of a run, read in configuration order as zones ask.
struct PointlistIndex {
  /// The first configured list not read yet.
  size_t next = 0;
  /// A list that cannot be opened or is empty ends every pointlist search
  /// there, whatever its zone: no later list is ever read.
  bool ended = false;
  /// The host each zone's lists left behind; the next list of that zone
  /// goes on with it.
  std::vector<std::pair<uint16_t, PointlistHost>> hosts;
  /// The first point line that names each point.
  NameIndex names;
};

}  // namespace quorvel
