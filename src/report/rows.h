// SPDX-License-Identifier: MIT
// One row of the table per address: address, name, oldest date, bytes and
// files, on every output.
#pragma once

#include <string>

#include "base/fido_address.h"
#include "log/log_writer.h"
#include "names/name_sources.h"
#include "outbound/entry.h"
#include "report/report_outputs.h"

namespace quorvel {

/// What the row of an entry showed, for those who want it after the table.
struct RowResult {
  bool written = false;
  std::string name;  // the 31-character name column (empty: not found)
  NameSource source = NameSource::kNone;
};

/// The row's address column: Z:N/F.P (the point always written, numbers
/// unsigned) filled with blanks or cut to exactly 18 characters.
std::string AddressText(const FidoAddress& address);

/// The entry's row on every output, with its name and its oversize check.
RowResult WriteEntryRow(ReportOutputs& out, NameSources& names, const LogContext& log,
                        const OutboundEntry& entry);

}  // namespace quorvel
