// SPDX-License-Identifier: MIT
// The walk's tests share one fixture: a temporary outbound, the settings
// that name its zone areas, and the walk's share of a run over them.
#pragma once

#include <cstddef>
#include <string>

#include "config/settings.h"
#include "outbound/entry.h"
#include "outbound/scan.h"
#include "outbound/zone_area_listing.h"
#include "platform/timing.h"
#include "platform/warning.h"
#include "support/counting_timing.h"
#include "support/fixture.h"
#include "support/memory_console.h"

namespace quorvel::test {

/// A memory screen that also counts cursor moves: the spinner moves once
/// per call, nothing else in a walk without waiting moves the cursor.
struct MoveCountingConsole : MemoryConsole {
  void MoveToColumn(int column) override {
    ++moves;
    MemoryConsole::MoveToColumn(column);
  }
  int moves = 0;
};

/// One run's worth of walk state over a temporary outbound.
struct Walk {
  /// `keep_notes` as a run with a JSON report or a web page has it.
  explicit Walk(bool keep_notes = false) : Walk(WalkOptions{keep_notes}) {}
  explicit Walk(WalkOptions options)
      : scanner(settings, console, timing, totals, table, warnings, options) {}

  /// Adds a zone area for `relative` below the temporary directory.
  size_t AddArea(const std::string& relative, const std::string& caption = "Area") {
    settings.zone_areas.push_back({dir.Path(relative), caption});
    return settings.zone_areas.size() - 1;
  }

  /// Lists zone area `index` and walks it from that listing.
  ScanResult Scan(size_t index) {
    table.Clear();
    return ScanZoneArea(scanner, index, ListZoneArea(settings, index));
  }

  TempDir dir;
  Settings settings;
  MoveCountingConsole console;
  /// The run's warnings, kept for the test to look at.
  Warnings warnings = Warnings::Kept(console);
  CountingTiming timing;
  RunTotals totals;
  EntryTable table;
  Scanner scanner;
};

/// What the walk kept of `address` beside its entries, folded as the tally
/// folds it.
inline EntryKinds KindsOf(const EntryTable& table, const FidoAddress& address) {
  EntryKinds sum;
  for (size_t i = 0; i < table.size(); ++i)
    if (table.entries[i].address == address) AddKinds(sum, table.kinds[i]);
  return sum;
}

/// The flavours of `address` as its row shows them.
inline std::string FlavoursOf(const Walk& w, const FidoAddress& address) {
  const ControlNotes* notes = w.scanner.notes.Find(address);
  return FlavourText(KindsOf(w.table, address).flavour_letters,
                     notes ? notes->rare().flavours : std::string());
}

}  // namespace quorvel::test
