// SPDX-License-Identifier: MIT
// The outbound record the whole run revolves around: one outbound item, or
// after merging one address.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/fido_address.h"

namespace quorvel {

/// A calendar date; ordered as a whole (year, month, day).
struct Date {
  uint16_t day = 0;
  uint16_t month = 0;
  uint16_t year = 0;
};

struct OutboundEntry {
  FidoAddress address;
  Date date;
  int64_t files = 0;
  int64_t bytes = 0;
};

/// The entries of the zone area being scanned, in listing order.
struct EntryTable {
  std::vector<OutboundEntry> entries;

  void Clear() { entries.clear(); }
  /// Appends a new entry with every number 0 and returns it for filling.
  OutboundEntry& Append() { return entries.emplace_back(); }
  /// Frees the records once the zone area's rows are written.
  void Release() { std::vector<OutboundEntry>().swap(entries); }
  size_t size() const { return entries.size(); }
};

/// The totals of the whole run, never reset between zone areas.
struct RunTotals {
  int64_t bytes = 0;
  int64_t files = 0;
};

}  // namespace quorvel
