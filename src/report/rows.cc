// SPDX-License-Identifier: MIT
// One row of the table per address: address, name, oldest date, bytes and
// files, on the screen and in both display files.
#include "report/rows.h"

#include <cstdint>
#include <string>
#include <utility>

#include "base/fido_address.h"
#include "base/right_aligned.h"
#include "platform/console.h"
#include "report/address_name.h"
#include "report/box_line.h"
#include "report/columns.h"
#include "report/table_words.h"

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
  // An entry whose counts went into another of its address has nothing to
  // show, unless a flow file of it could not be read.
  if (entry.files == 0 && entry.bytes == 0 && !entry.locked) return row;
  row.written = true;

  BoxLine& line = out.row;
  line.Clear();
  line.Add(SpanRole::kFrame, "\xB3").AddWith(SpanRole::kText, [&](std::string& text) {
    // The address column as AddressText gives it, in place.
    const size_t at = text.size();
    text += ' ';
    AppendAddressString(text, entry.address);
    text.resize(at + 1 + kAddressWidth, ' ');
  });
  line.WriteScreen(out.screen);
  // The name search can take long; the address stands on the screen first.
  out.screen.Flush();

  RowResult name = WriteAddressName(out, names, entry, line);
  row.name = std::move(name.name);
  row.source = name.source;

  // "│date│   bytes │files│"
  const size_t numbers = line.spans();
  line.Add(SpanRole::kFrame, "\xB3")
      .AddWith(SpanRole::kText, [&](std::string& text) { AppendTableDate(text, entry.date); })
      .Add(SpanRole::kFrame, "\xB3")
      .AddWith(SpanRole::kText,
               [&](std::string& text) { AppendRightAligned(text, entry.bytes, kBytesWidth); })
      .Add(SpanRole::kFrame, " \xB3")
      .AddWith(SpanRole::kText,
               [&](std::string& text) { AppendRightAligned(text, entry.files, kFilesWidth); })
      .Add(SpanRole::kFrame, "\xB3");
  line.WriteScreen(out.screen, numbers);

  // Before the line end: a log that goes to the console shows up in the row.
  OversizeNotice(log, entry);
  StaleNotice(log, entry);

  if (out.files_in_use) {
    std::string& text = out.row_text;
    text.assign(line.Plain());
    text += "\r\n";
    out.ascii.Write(text);
    text.clear();
    line.AppendAnsi(text, out.ansi_switches);
    text += "\r\n";
    out.ansi.Write(text);
  }
  out.screen.LineEnd();
  return row;
}

}  // namespace quorvel
