// SPDX-License-Identifier: MIT
// One row of the table per address: address, name, oldest date, bytes and
// files, on the screen and in both display files.
#include <cstdint>
#include <string>
#include <utility>

#include "base/fido_address.h"
#include "base/right_aligned.h"
#include "platform/console.h"
#include "report/box_line.h"
#include "report/columns.h"
#include "report/report.h"

namespace quorvel {

std::string AddressText(const FidoAddress& a) {
  std::string text;
  text.reserve(24);
  AppendAddressString(text, a);
  text.resize(kAddressWidth, ' ');
  return text;
}

RowResult WriteEntryRow(ReportOutputs& out, NameSources& names, const LogContext& log,
                        const OutboundEntry& entry) {
  RowResult row;
  // An entry whose counts went into another of its address has nothing to show.
  if (entry.files == 0 && entry.bytes == 0) return row;
  row.written = true;

  BoxLine line;
  line.Add(SpanRole::kFrame, "\xB3").Add(SpanRole::kText, " ").Add(SpanRole::kText,
                                                                  AddressText(entry.address));
  line.WriteScreen(out.screen);
  // The name search can take long; the address stands on the screen first.
  out.screen.Flush();

  RowResult name = WriteAddressName(out, names, entry, line);
  row.found = name.found;
  row.name = std::move(name.name);
  row.source = name.source;

  // "│date│   bytes │files│"
  const size_t numbers = line.spans();
  std::string date;
  date.reserve(10);
  AppendRightAligned(date, entry.date.day, 2);
  date += '.';
  AppendRightAligned(date, entry.date.month, 2);
  date += '.';
  AppendRightAligned(date, entry.date.year, 4);
  line.Add(SpanRole::kFrame, "\xB3")
      .Add(SpanRole::kText, date)
      .Add(SpanRole::kFrame, "\xB3")
      .Add(SpanRole::kText, RightAligned(entry.bytes, 8))
      .Add(SpanRole::kFrame, " \xB3")
      .Add(SpanRole::kText, RightAligned(entry.files, 5))
      .Add(SpanRole::kFrame, "\xB3");
  line.WriteScreen(out.screen, numbers);

  // Before the line end: a log that goes to the console shows up in the row.
  OversizeNotice(log, entry);
  StaleNotice(log, entry);

  if (out.files_in_use) {
    std::string text = line.Plain();
    text += "\r\n";
    out.ascii.Write(text);
    text.clear();
    line.AppendAnsi(text, out.settings);
    text += "\r\n";
    out.ansi.Write(text);
  }
  out.screen.LineEnd();
  return row;
}

}  // namespace quorvel
