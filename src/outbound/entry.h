// SPDX-License-Identifier: MIT
// The outbound record the whole run revolves around: one outbound item, or
// after merging one address.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/fido_address.h"
#include "outbound/item_kinds.h"

namespace quorvel {

/// A calendar date; ordered as a whole (year, month, day).
struct Date {
  uint16_t day = 0;
  uint16_t month = 0;
  uint16_t year = 0;
};

/// The waiting age of an entry in which nothing counts: later than any.
inline constexpr int64_t kNothingWaits = INT64_MAX;

struct OutboundEntry {
  FidoAddress address;
  Date date;
  /// A flow file of it could not be read (the live view, which does not
  /// wait): its row shows that instead of a name. In the room after date.
  bool locked = false;
  int64_t files = 0;
  int64_t bytes = 0;
  /// The oldest modification time (Unix seconds) of what waits in it: its
  /// packet or request, or its flow file and each listed file it counts.
  /// A tosser that appends to a flow file renews the flow file's date
  /// (the table's), while the bundles behind it grow old.
  int64_t waiting_since = kNothingWaits;
};

/// The kinds beside a zone area's entries, in blocks: a hub has hundreds of
/// thousands, and a block is never copied when more are added, so peak
/// memory holds them once.
struct EntryKindsColumn {
  EntryKindsColumn() = default;
  EntryKindsColumn(const EntryKindsColumn& other);
  EntryKindsColumn& operator=(const EntryKindsColumn& other);
  EntryKindsColumn(EntryKindsColumn&&) noexcept = default;
  EntryKindsColumn& operator=(EntryKindsColumn&&) noexcept = default;

  EntryKinds& operator[](size_t i) { return blocks_[i >> kBlockShift][i & (kBlock - 1)]; }
  const EntryKinds& operator[](size_t i) const {
    return blocks_[i >> kBlockShift][i & (kBlock - 1)];
  }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  /// Adds empty kinds at the end.
  void Add() {
    if ((size_ & (kBlock - 1)) == 0 && size_ >> kBlockShift == blocks_.size()) AddBlock();
    (*this)[size_++] = EntryKinds();
  }
  void DropLast() { --size_; }
  /// Empties the column; its blocks stay for the next zone area.
  void Clear() { size_ = 0; }
  /// Frees the blocks.
  void Release();

 private:
  void AddBlock();

  static constexpr size_t kBlockShift = 12;
  static constexpr size_t kBlock = size_t{1} << kBlockShift;

  std::vector<std::unique_ptr<EntryKinds[]>> blocks_;
  size_t size_ = 0;
};

/// The entries of the zone area being scanned, in listing order, and for a
/// report that shows them the kinds of each entry's items beside it: the
/// passes that fold and order the entries fold and move those with them.
struct EntryTable {
  std::vector<OutboundEntry> entries;
  /// Empty, or one for each entry.
  EntryKindsColumn kinds;
  /// Whether Append adds kinds beside each entry.
  bool with_kinds = false;

  void Clear() {
    entries.clear();
    kinds.Clear();
  }
  /// Appends a new entry with every number 0 (and its kinds, when kept) and
  /// returns it for filling.
  OutboundEntry& Append() {
    if (with_kinds) kinds.Add();
    return entries.emplace_back();
  }
  /// Takes the last entry (and its kinds) back out.
  void DropLast() {
    entries.pop_back();
    if (with_kinds) kinds.DropLast();
  }
  /// Frees the records once the zone area's rows are written.
  void Release() {
    std::vector<OutboundEntry>().swap(entries);
    kinds.Release();
  }
  size_t size() const { return entries.size(); }
};

/// The totals of the whole run, never reset between zone areas.
struct RunTotals {
  int64_t bytes = 0;
  int64_t files = 0;
};

}  // namespace quorvel
