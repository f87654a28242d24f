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

/// Where each of a sorted index's keys stands, found by a hash of the key:
/// a lookup takes a probe or two, where a binary search of a large index
/// takes twenty loads that each wait for the one before and miss the
/// cache (the rows ask in the listing's order of their nets). One slot of
/// four bytes for every key or fewer, the table at most nine tenths full.
class KeySlots {
 public:
  /// Takes the keys `key_at(0)` to `key_at(size - 1)`, ascending; of
  /// equal keys the first is found.
  template <typename KeyAt>
  void Build(size_t size, KeyAt key_at) {
    size_t count = 16;
    while (count * 9 < size * 10) count *= 2;
    slots_.assign(count, 0);
    mask_ = count - 1;
    for (size_t i = 0; i < size; ++i) {
      if (i > 0 && key_at(i) == key_at(i - 1)) continue;
      size_t at = Hash(key_at(i)) & mask_;
      while (slots_[at] != 0) at = (at + 1) & mask_;
      slots_[at] = static_cast<uint32_t>(i + 1);
    }
  }
  /// The position of `key`, or `size` when no key is `key`.
  template <typename KeyAt>
  size_t Find(uint64_t key, size_t size, KeyAt key_at) const {
    if (slots_.empty()) return size;
    for (size_t at = Hash(key) & mask_; slots_[at] != 0; at = (at + 1) & mask_)
      if (key_at(slots_[at] - 1) == key) return slots_[at] - 1;
    return size;
  }
  size_t MemoryBytes() const { return slots_.capacity() * sizeof(uint32_t); }

 private:
  static size_t Hash(uint64_t key) {
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15ULL) >> 32);
  }
  std::vector<uint32_t> slots_;
  size_t mask_ = 0;
};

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
  /// The field stored for `key`; only valid after Seal (which sets the
  /// slots of the keys).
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
  KeySlots slots_;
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
