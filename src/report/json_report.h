// SPDX-License-Identifier: MIT
// The machine-readable report (json_file): the rows of the table with what
// the table has no room for (flavours, the mailer's busy, call, hold and try
// files, what the items are, the listed files that are missing), for web
// status pages and monitoring. The web page (html_file) is made from the
// same records.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/settings.h"
#include "outbound/control_notes.h"
#include "outbound/entry.h"
#include "platform/text_file.h"
#include "platform/timing.h"
#include "report/report.h"

namespace quorvel {

inline constexpr std::string_view kJsonProgram = "Quorvel";

/// One row of the table. Texts are code page 437 as the table shows them;
/// the report converts them to UTF-8.
struct JsonEntry {
  FidoAddress address;
  bool name_found = false;
  std::string name;         // the name column as written
  std::string name_source;  // "table", "nodelist" or "pointlist" when found
  Date oldest;
  int64_t bytes = 0;
  int64_t files = 0;
  std::string flavours;  // sorted letters
  bool busy = false;
  bool call = false;
  std::optional<LocalTime> hold_until;
  bool oversize = false;  // above its limit, with or without "-m"
  bool stale = false;     // waiting longer than max_age, with or without "-m"
  std::optional<LocalTime> busy_since;
  bool busy_stale = false;  // busy for longer than busy_stale_hours
  std::optional<TryNote> last_try;
  std::optional<LocalTime> last_try_at;
  ItemKinds kinds;
  std::vector<std::string> missing;  // bytes as the flow files list them
  int64_t missing_count = 0;
};

struct JsonZoneArea {
  std::string path;
  std::string caption;
  std::optional<uint16_t> zone;  // nothing when the directory was not found
  std::vector<JsonEntry> entries;  // the table's rows, in the table's order
  /// Addresses with a control file or missing listed files but no row (a
  /// flow file whose files are all gone, a lock, a try file), by address.
  std::vector<JsonEntry> others;
  bool bar = false;  // whether the table shows the zone area's bar
};

struct JsonReport {
  LocalTime started;
  std::vector<JsonZoneArea> zone_areas;
  RunTotals totals;
};

/// The record of the row that WriteEntryRow wrote for `entry` (`row` is its
/// result), with the walk's `notes` of that address (nullptr: none).
JsonEntry JsonEntryOf(const OutboundEntry& entry, const RowResult& row, const ControlNotes* notes,
                      const Settings& settings, const LocalTime& start);

/// The Unix time of a local time that carries its offset from UTC.
long long UnixTimeOf(const LocalTime& time);

/// A path or a text from a file as UTF-8: one that is valid UTF-8 already
/// stands as it is, any other is read as code page 437.
std::string PathText(std::string_view path);

/// The sum of the bytes of every row, packets and requests included.
int64_t RowBytes(const JsonReport& report);

/// Whether the walk's notes of an address tell something that its row would
/// (a lock, a hold, a try, a missing file); flavours alone come with a row.
bool TellsOfWaiting(const ControlNotes& notes);

/// The record of an address that has no row, from its notes.
JsonEntry JsonOtherOf(const FidoAddress& address, const ControlNotes& notes,
                      const Settings& settings, const LocalTime& start);

/// ISO 8601 with the offset from UTC: "2026-12-06T14:03:09+01:00".
std::string IsoLocalTime(const LocalTime& time);

/// The whole report as JSON text (UTF-8, ending in a line end).
std::string JsonReportText(const JsonReport& report);

/// Writes the report into `file` (made ready before the table) and puts it
/// in place, so that a reader never sees half a report. 0, or the errno of
/// the failure (the previous file then stays).
int WriteJsonReport(ReplacementFile& file, const JsonReport& report);

}  // namespace quorvel
