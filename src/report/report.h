// SPDX-License-Identifier: MIT
// The boxed table on the screen and in the two display files: NAME.ASC
// (code page 437) and NAME.ANS (with ANSI colours).
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

#include "config/settings.h"
#include "log/log_writer.h"
#include "names/name_sources.h"
#include "outbound/entry.h"
#include "platform/text_file.h"

namespace quorvel {

struct Console;
struct Timing;

struct ReportOutputs {
  /// With `publish` false no file is created or replaced (the screen
  /// shows the run all the same).
  ReportOutputs(Console& screen, const Settings& settings, std::string output_name,
                bool publish = true);

  Console& screen;
  const Settings& settings;
  std::string output_name;  // "ohne" for the screen only
  bool files_in_use;        // the display files are written
  ReplacementFile ascii;  // output_name + ".ASC"
  ReplacementFile ansi;   // output_name + ".ANS"

  /// The run's other output files (the JSON report, the web page): extras,
  /// made ready with the display files before the header, written and put
  /// in place after the table by their owners. One that cannot be made
  /// ready is told on standard error and left out (`created` false): the
  /// run goes on as it would without it.
  struct OtherFile {
    std::string path;
    ReplacementFile file;
    bool created = false;
  };
  std::deque<OtherFile> others;
  OtherFile& AddOtherFile(std::string path);

  /// Text to the screen (shown at once) and, when in use, to both files.
  void WriteAll(std::string_view text);
};

/// Makes the display files (unless "ohne") and the other files ready, then
/// writes the header to every output. An other file that cannot be made
/// ready gets its line "quorvel: cannot create PATH: REASON" on standard
/// error and is left out. False when a display file cannot be made ready:
/// the failure message, a line on standard error for each such target and
/// the tone are then done, no temporary file is left, and the run ends.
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
                        OutboundEntry& entry);

/// Writes the name column of the row; returns whether a name was found.
RowResult WriteAddressName(ReportOutputs& out, NameSources& names, const OutboundEntry& entry);

/// The footer; then the display files are put in place. False, with the
/// message on standard error done, when a display file could not be written.
bool EndReport(ReportOutputs& out, const RunTotals& totals);

}  // namespace quorvel
