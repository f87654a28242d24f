// SPDX-License-Identifier: MIT
// One row of the table per address: address, name, oldest date, bytes and
// files, on the screen and in both display files.
#include <charconv>
#include <cstdint>
#include <string>

#include "base/fido_address.h"
#include "base/right_aligned.h"
#include "platform/console.h"
#include "report/ansi.h"
#include "report/columns.h"
#include "report/report.h"

namespace quorvel {
namespace {

constexpr size_t kAddressWidth = 18;

/// Appends the decimal digits of `value`.
template <typename Number>
void AppendDecimal(std::string& out, Number value) {
  char digits[24];
  const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, r.ptr);
}

/// The colour sequence of a configured code, appended in place.
void AppendColor(std::string& out, std::string_view code) {
  out += "\x1b[";
  out += code;
  out += 'm';
}

}  // namespace

std::string AddressText(const FidoAddress& a) {
  // As AddressString writes it, fitted to the column, without temporaries.
  std::string text;
  text.reserve(24);
  AppendDecimal(text, a.zone);
  text += ':';
  AppendDecimal(text, a.net);
  text += '/';
  AppendDecimal(text, a.node);
  text += '.';
  AppendDecimal(text, a.point);
  text.resize(kAddressWidth, ' ');
  return text;
}

RowResult WriteEntryRow(ReportOutputs& out, NameSources& names, const LogContext& log,
                        const OutboundEntry& entry) {
  RowResult row;
  // An entry whose counts went into another of its address has nothing to show.
  if (entry.files == 0 && entry.bytes == 0) return row;
  row.written = true;

  const Settings& s = out.settings;
  // One buffer for the pieces of the row, in the order they are written.
  std::string text;
  text.reserve(160);

  const std::string address = AddressText(entry.address);
  text += "\xB3 ";
  text += address;
  out.screen.Write(text);
  // The name search can take long; the address stands on the screen first.
  out.screen.Flush();
  if (out.files_in_use) {
    out.ascii.Write(text);
    text.clear();
    text += '\xB3';
    AppendColor(text, s.ansi_text_color);
    text += ' ';
    text += address;
    AppendColor(text, s.ansi_frame_color);
    out.ansi.Write(text);
  }

  RowResult name = WriteAddressName(out, names, entry);
  row.found = name.found;
  row.name = std::move(name.name);
  row.source = name.source;

  // "│date│   bytes │files│", with the places of its three numbers kept for
  // the colour file.
  text.clear();
  text += '\xB3';
  const size_t date_at = text.size();
  AppendRightAligned(text, entry.date.day, 2);
  text += '.';
  AppendRightAligned(text, entry.date.month, 2);
  text += '.';
  AppendRightAligned(text, entry.date.year, 4);
  const size_t date_end = text.size();
  text += '\xB3';
  const size_t bytes_at = text.size();
  AppendRightAligned(text, entry.bytes, 8);
  const size_t bytes_end = text.size();
  text += " \xB3";
  const size_t files_at = text.size();
  AppendRightAligned(text, entry.files, 5);
  const size_t files_end = text.size();
  text += '\xB3';
  out.screen.Write(text);

  // Before the line end: a log that goes to the console shows up in the row.
  OversizeNotice(log, entry);
  StaleNotice(log, entry);

  if (out.files_in_use) {
    if (!row.found) {
      const std::string not_found = NotFoundColumn(s);
      out.ascii.Write(not_found);
      out.ansi.Write(not_found);
    }
    text += "\r\n";
    out.ascii.Write(text);
    const std::string_view rest = text;
    std::string ansi;
    ansi.reserve(text.size() + 8 * (s.ansi_text_color.size() + s.ansi_frame_color.size() + 3));
    AppendColor(ansi, s.ansi_frame_color);
    ansi += '\xB3';
    AppendColor(ansi, s.ansi_text_color);
    ansi += rest.substr(date_at, date_end - date_at);
    AppendColor(ansi, s.ansi_frame_color);
    ansi += '\xB3';
    AppendColor(ansi, s.ansi_text_color);
    ansi += rest.substr(bytes_at, bytes_end - bytes_at);
    AppendColor(ansi, s.ansi_frame_color);
    ansi += " \xB3";
    AppendColor(ansi, s.ansi_text_color);
    ansi += rest.substr(files_at, files_end - files_at);
    AppendColor(ansi, s.ansi_frame_color);
    ansi += "\xB3\r\n";
    out.ansi.Write(ansi);
  }
  out.screen.LineEnd();
  return row;
}

}  // namespace quorvel
