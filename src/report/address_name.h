// SPDX-License-Identifier: MIT
// The name column of a row: the name table first, then the nodelist for a
// node or the pointlists for a point, else the not-found text.
#pragma once

#include "names/name_sources.h"
#include "outbound/entry.h"
#include "report/box_line.h"
#include "report/report_outputs.h"
#include "report/rows.h"

namespace quorvel {

/// Adds the name column to `row` (the table's name, the list's, or the
/// not-found text) and shows it on the screen; returns whether a name was
/// found.
RowResult WriteAddressName(ReportOutputs& out, NameSources& names, const OutboundEntry& entry,
                           BoxLine& row);

}  // namespace quorvel
