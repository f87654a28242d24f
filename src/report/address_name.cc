// SPDX-License-Identifier: MIT
// The name column of a row: the name table first, then the nodelist for a
// node or the pointlists for a point, else the not-found text.
#include "report/address_name.h"

#include <optional>
#include <string>
#include <utility>

#include "names/name_table.h"
#include "platform/console.h"
#include "report/box_line.h"
#include "report/columns.h"
#include "report/table_words.h"

namespace quorvel {
namespace {

/// The name column, fitted into the row and shown on the screen at once.
void AddName(ReportOutputs& out, BoxLine& row, std::string_view name) {
  row.Fit(SpanRole::kName, name, kNameWidth, kNameWidth);
  row.WriteScreen(out.screen, row.spans() - 1);
  out.screen.Flush();
}

}  // namespace

RowResult WriteAddressName(ReportOutputs& out, NameSources& names, const OutboundEntry& entry,
                           BoxLine& row) {
  RowResult result;
  if (entry.locked) {
    AddName(out, row, kLockedName);
    return result;
  }
  if (const NameEntry* named = FindName(names, entry.address)) {
    // Fitted to the column, so that the date always starts in column 52.
    result.name = FitToWidth(named->display_name, kNameWidth);
    result.source = NameSource::kTable;
    AddName(out, row, named->display_name);
    return result;
  }

  // A name from a list shows in red; so does the pointlist's status text,
  // which the search writes and takes back again.
  out.screen.SetColor(kRed);
  std::optional<std::string> listed;
  NameSource source;
  if (entry.address.point == 0) {
    listed = names.searches.nodelist(names, entry.address);
    source = NameSource::kNodelist;
  } else {
    // Shows its status text in red and puts the cursor back to column 21.
    listed = names.searches.pointlist(names, entry.address);
    source = NameSource::kPointlist;
  }
  if (listed) {
    result.source = source;
    AddName(out, row, *listed);
    // A listed name comes at the column's width already.
    result.name =
        listed->size() == kNameWidth ? std::move(*listed) : FitToWidth(*listed, kNameWidth);
  }
  out.screen.SetColor(kWhite);

  if (result.source == NameSource::kNone) AddName(out, row, NotFoundColumn(out.settings));
  return result;
}

}  // namespace quorvel
