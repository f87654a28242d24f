// SPDX-License-Identifier: MIT
// The name column of a row: the name table first, then the nodelist for a
// node or the pointlists for a point, else the not-found text.
#include <optional>
#include <string>
#include <utility>

#include "platform/console.h"
#include "platform/screen_text.h"
#include "report/columns.h"
#include "report/report.h"

namespace quorvel {
namespace {

/// The name column: the display files get `column` (the name cut or filled
/// to the column's bytes), the screen the name fitted to its columns, so
/// that a UTF-8 name keeps the row's frame in place on a UTF-8 screen.
void WriteName(ReportOutputs& out, std::string_view name, const std::string& column) {
  // A name of the column's width in one column a byte fits as it is: the
  // common case of a listed name, written without a copy.
  const bool utf8 = out.screen.ShowsUtf8();
  // A UTF-8 name that the column's cut left with half a character stays
  // UTF-8 on a UTF-8 screen, without that half.
  if (utf8) name = WholeCharacters(name, kNameWidth);
  if (name.size() == kNameWidth && ScreenColumns(name, utf8) == name.size())
    out.screen.Write(name);
  else
    out.screen.Write(FitToScreenColumns(name, kNameWidth, utf8));
  out.screen.Flush();
  if (!out.files_in_use) return;
  out.ascii.Write(column);
  out.ansi.Write(column);
}

}  // namespace

RowResult WriteAddressName(ReportOutputs& out, NameSources& names, const OutboundEntry& entry) {
  RowResult result;
  if (const NameEntry* named = FindName(names, entry.address)) {
    // Fitted to the column, so that the date always starts in column 52.
    result.found = true;
    result.name = FitToWidth(named->display_name, kNameWidth);
    result.source = "table";
    WriteName(out, named->display_name, result.name);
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
    result.source = source;
    if (listed->size() == kNameWidth) {
      // A listed name comes at the column's width already.
      result.name = std::move(*listed);
      WriteName(out, result.name, result.name);
    } else {
      result.name = FitToWidth(*listed, kNameWidth);
      WriteName(out, *listed, result.name);
    }
  }
  out.screen.SetColor(kWhite);

  // The display files get the not-found text from the row itself.
  if (!result.found) {
    const bool utf8 = out.screen.ShowsUtf8();
    const std::string not_found = NotFoundColumn(out.settings);
    out.screen.Write(FitToScreenColumns(utf8 ? WholeCharacters(not_found, kNameWidth) : not_found,
                                        kNameWidth, utf8));
    out.screen.Flush();
  }
  return result;
}

}  // namespace quorvel
