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
/// that is not below `key`, as std::lower_bound finds it, looked for from
/// `*cursor`, where the search before ended; `*cursor` becomes the result.
/// A table's rows ask in ascending order within each net, so the key
/// mostly stands at the cursor or a few keys after it: found in a step or
/// two, not in a search through the whole index whose every step the
/// processor guesses wrong half the time. A key before the cursor (the
/// next net) is searched in the part below it.
template <typename KeyAt>
size_t LowerBoundFrom(size_t size, uint64_t key, size_t* cursor, KeyAt key_at) {
  size_t low = 0;
  size_t high = std::min(*cursor, size);
  if (high < size && key_at(high) < key) {
    // After the cursor: steps that double until one reaches the key.
    low = high + 1;
    size_t step = 1;
    while (low + step <= size && key_at(low + step - 1) < key) {
      low += step;
      step *= 2;
    }
    high = std::min(size, low + step - 1);
  } else if (high == 0 || key_at(high - 1) < key) {
    *cursor = high;
    return high;
  } else {
    high -= 1;  // its key is not below `key`
  }
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    if (key_at(middle) < key)
      low = middle + 1;
    else
      high = middle;
  }
  *cursor = low;
  return low;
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
  /// The field stored for `key`; only valid after Seal. Searched from
  /// where the last search ended (LowerBoundFrom).
  std::optional<std::string_view> Find(uint64_t key);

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
  size_t cursor_ = 0;          // where the last Find ended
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
