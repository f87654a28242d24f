// SPDX-License-Identifier: MIT
// The frame of the table: header, zone bars and footer on every output.
#pragma once

#include <cstddef>
#include <string_view>

#include "outbound/entry.h"
#include "report/report_outputs.h"

namespace quorvel {

struct Timing;

/// Makes the output files ready (OutputSet::Create), then writes the header
/// to every output. False when a display file cannot be written: the
/// failure message and the tone are then done, and the run ends.
bool BeginReport(ReportOutputs& out, Timing& timing);

/// The zone area's bar; nothing for an empty table.
void WriteOutboundBar(ReportOutputs& out, std::string_view caption, size_t entry_count);

/// The footer; then every output file is put in place (OutputSet::Commit).
/// False, with the message on standard error done, when a display file
/// could not be written.
bool EndReport(ReportOutputs& out, const RunTotals& totals);

}  // namespace quorvel
