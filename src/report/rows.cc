// SPDX-License-Identifier: MIT
// One row of the table per address: address, name, oldest date, bytes and
// files, on the screen and in both display files.
#include <string>

#include "base/fido_address.h"
#include "platform/console.h"
#include "report/ansi.h"
#include "report/columns.h"
#include "report/report.h"

namespace quorvel {

std::string AddressText(const FidoAddress& a) {
  return FitToWidth(AddressString(a), 18);
}

RowResult WriteEntryRow(ReportOutputs& out, NameSources& names, const LogContext& log,
                        OutboundEntry& entry) {
  RowResult row;
  // An entry whose counts went into another of its address has nothing to show.
  if (entry.files == 0 && entry.bytes == 0) return row;
  row.written = true;

  const Settings& s = out.settings;
  const std::string text_color = ColorSwitch(s.ansi_text_color);
  const std::string frame_color = ColorSwitch(s.ansi_frame_color);

  entry.address_text = AddressText(entry.address);
  const std::string start = "\xB3 " + entry.address_text;
  out.screen.Write(start);
  // The name search can take long; the address stands on the screen first.
  out.screen.Flush();
  if (out.files_in_use) {
    out.ascii.Write(start);
    out.ansi.Write("\xB3" + text_color + " " + entry.address_text + frame_color);
  }

  RowResult name = WriteAddressName(out, names, entry);
  row.found = name.found;
  row.name = std::move(name.name);
  row.source = name.source;

  const std::string date = RightAligned(entry.date.day, 2) + "." +
                           RightAligned(entry.date.month, 2) + "." +
                           RightAligned(entry.date.year, 4);
  const std::string bytes = RightAligned(entry.bytes, 8);
  const std::string files = RightAligned(entry.files, 5);
  const std::string rest = "\xB3" + date + "\xB3" + bytes + " \xB3" + files + "\xB3";
  out.screen.Write(rest);

  // Before the line end: a log that goes to the console shows up in the row.
  OversizeNotice(log, entry);
  StaleNotice(log, entry);

  if (out.files_in_use) {
    if (!row.found) {
      const std::string not_found = NotFoundColumn(s);
      out.ascii.Write(not_found);
      out.ansi.Write(not_found);
    }
    out.ascii.Write(rest);
    out.ansi.Write(frame_color + "\xB3" + text_color + date + frame_color + "\xB3" + text_color +
                   bytes + frame_color + " \xB3" + text_color + files + frame_color + "\xB3");
    out.ascii.Write("\r\n");
    out.ansi.Write("\r\n");
  }
  out.screen.LineEnd();
  return row;
}

}  // namespace quorvel
