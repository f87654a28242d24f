// SPDX-License-Identifier: MIT
// The walk over one zone area: its zone directory, the point directories
// in it, and the flow files, packets and requests they hold.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "config/settings.h"
#include "outbound/control_notes.h"
#include "outbound/entry.h"
#include "platform/text_file.h"

namespace quorvel {

struct Console;
struct Timing;

/// Opens a flow file for reading; the real one is LineReader::Open, tests
/// put in one that fails a given number of times.
using FlowFileOpener = std::function<OpenResult(const std::string& path, LineReader* reader)>;

/// What the walk hands to the code that makes entries.
struct ScanState {
  size_t zone_area = 0;  // index into Settings::zone_areas
  FidoAddress current;
  std::string item_path;
};

/// The walk's share of the run: what it reads, where it writes, and the
/// spinner, whose phase carries over from one zone area to the next.
struct Scanner {
  Settings& settings;  // the walk pads each zone area's caption
  Console& console;
  Timing& timing;
  FlowFileOpener open_flow_file;
  RunTotals& totals;
  EntryTable& table;
  ScanState state;
  int spinner_phase = 0;
  /// The zone area in hand beside its entries: its zone, flavours and
  /// control files; cleared when ScanZoneArea starts.
  AreaNotes notes{};
};

/// A scan either completes or ends the run: a flow file that exists and
/// stayed unreadable through all its waiting cycles.
struct ScanResult {
  bool ok = true;
  std::string failed_path;
  int error = 0;
};

/// Fills the (just cleared) entry table from zone area `index`.
ScanResult ScanZoneArea(Scanner& scanner, size_t index);

/// Lists the zone area's directory and dispatches every item.
ScanResult ScanZoneDirectory(Scanner& scanner);

/// Lists one point directory (`name` as the zone directory listed it).
ScanResult ScanPointDirectory(Scanner& scanner, std::string_view name);

/// Makes the entry of a packet or a file request at the item path.
void AddSingleFileEntry(Scanner& scanner);

/// The one-character activity mark at the cursor.
void Spinner(Scanner& scanner);

}  // namespace quorvel
