// SPDX-License-Identifier: MIT
// The boxed table on the screen and in the two display files: NAME.ASC
// (code page 437) and NAME.ANS (with ANSI colours).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "config/settings.h"
#include "log/log_writer.h"
#include "names/name_sources.h"
#include "outbound/entry.h"
#include "platform/text_file.h"
#include "report/output_set.h"

namespace quorvel {

class BoxLine;
struct Console;
struct Timing;

struct ReportOutputs {
  ReportOutputs(Console& screen, const Settings& settings, OutputName name);

  Console& screen;
  const Settings& settings;
  /// Every output file of the run; the extras are named before BeginReport.
  OutputSet files;
  bool files_in_use;      // the display files
  ReplacementFile& ascii;  // NAME.ASC
  ReplacementFile& ansi;   // NAME.ANS
};

/// Makes the output files ready (OutputSet::Create), then writes the header
/// to every output. False when a display file cannot be written: the
/// failure message and the tone are then done, and the run ends.
bool BeginReport(ReportOutputs& out, Timing& timing);

/// The zone area's bar; nothing for an empty table.
void WriteOutboundBar(ReportOutputs& out, std::string_view caption, size_t entry_count);

/// What the row of an entry showed, for those who want it after the table.
struct RowResult {
  bool written = false;
  bool found = false;
  std::string name;         // the 31-character name column (empty: not found)
  const char* source = "";  // "table", "nodelist", "pointlist" or ""
};

/// The row's address column: Z:N/F.P (the point always written, numbers
/// unsigned) filled with blanks or cut to exactly 18 characters.
std::string AddressText(const FidoAddress& address);

/// The entry's row on every output, with its name and its oversize check.
RowResult WriteEntryRow(ReportOutputs& out, NameSources& names, const LogContext& log,
                        const OutboundEntry& entry);

/// Adds the name column to `row` (the table's name, the list's, or the
/// not-found text) and shows it on the screen; returns whether a name was
/// found.
RowResult WriteAddressName(ReportOutputs& out, NameSources& names, const OutboundEntry& entry,
                           BoxLine& row);

/// The footer; then every output file is put in place (OutputSet::Commit).
/// False, with the message on standard error done, when a display file
/// could not be written.
bool EndReport(ReportOutputs& out, const RunTotals& totals);

}  // namespace quorvel
