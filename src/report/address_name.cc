// SPDX-License-Identifier: MIT
// The name column of a row: the name table first, then the nodelist for a
// node or the pointlists for a point, else the not-found text.
#include <optional>
#include <string>

#include "platform/console.h"
#include "report/columns.h"
#include "report/report.h"

namespace quorvel {

RowResult WriteAddressName(ReportOutputs& out, NameSources& names, const OutboundEntry& entry) {
  RowResult result;
  if (const NameEntry* named = FindName(names, entry.address)) {
    // Fitted to the column, so that the date always starts in column 52.
    result.found = true;
    result.name = FitToWidth(named->display_name, kNameWidth);
    result.source = "table";
    out.WriteAll(result.name);
    return result;
  }

  out.screen.SetColor(kRed);
  std::optional<std::string> listed;
  const char* source;
  if (entry.address.point == 0) {
    listed = names.nodelist_search(names, entry.address);
    source = "nodelist";
  } else {
    // Shows its status text in red and puts the cursor back to column 21.
    listed = names.pointlist_search(names, entry.address);
    source = "pointlist";
  }
  if (listed) {
    result.found = true;
    result.name = FitToWidth(*listed, kNameWidth);
    result.source = source;
    out.WriteAll(result.name);
  }
  out.screen.SetColor(kWhite);

  // The display files get the not-found text from the row itself.
  if (!result.found) {
    out.screen.Write(NotFoundColumn(out.settings));
    out.screen.Flush();
  }
  return result;
}

}  // namespace quorvel
