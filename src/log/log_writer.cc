// SPDX-License-Identifier: MIT
#include "log/log_writer.h"

#include <cstdint>
#include <string>

#include "base/civil_date.h"
#include "base/fido_address.h"
#include "base/right_aligned.h"
#include "platform/console.h"
#include "platform/warning.h"

namespace quorvel {
namespace {

/// "Jan" .. "Dec" as the mailer's log writes them ("Mai", "Okt").
constexpr const char* kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "Mai", "Jun",
                                         "Jul", "Aug", "Sep", "Okt", "Nov", "Dec"};

}  // namespace

std::string LogLine(const LocalTime& time, std::string_view text) {
  const char* month = time.month >= 1 && time.month <= 12 ? kMonthNames[time.month - 1] : "???";
  // The mailer's log fills its date and time with blanks, not zeros.
  std::string line;
  line.reserve(28 + text.size());
  line += "* ";
  AppendRightAligned(line, time.day, 2);
  line += ' ';
  line += month;
  line += ' ';
  AppendRightAligned(line, time.hour, 2);
  line += ':';
  AppendRightAligned(line, time.minute, 2);
  line += ':';
  AppendRightAligned(line, time.second, 2);
  line += " QUORVEL ";
  line += text;
  line += "\r\n";
  return line;
}

void LogWriter(const LogContext& log, std::string_view text) {
  const std::string line = LogLine(log.start_time, text);
  if (log.settings.log_file.empty()) {
    // No log file: the line goes to the screen where the cursor stands.
    log.console.Write(std::string_view(line).substr(0, line.size() - 2));
    log.console.LineEnd();
    return;
  }
  // A log that cannot be opened loses this line only; the next one tries again.
  OpenResult appended = log.file.Append(log.settings.log_file, line);
  if (!appended.ok())
    log.warnings.Cannot("append to", log.settings.log_file, OpenFailureText(appended));
}

bool IsOversize(const Settings& settings, const OutboundEntry& entry) {
  return entry.bytes > SizeLimit(settings, entry.address);
}

void OversizeNotice(const LogContext& log, const OutboundEntry& entry) {
  if (!log.log_oversize || !IsOversize(log.settings, entry)) return;
  std::string text = "Outbound of ";
  text += AddressString(entry.address);
  text += " to big: ";
  AppendRightAligned(text, entry.bytes, 0);
  LogWriter(log, text);
}

LocalTime WaitingDate(LocalDates& dates, const OutboundEntry& entry) {
  return dates.DateOf(entry.waiting_since);
}

int64_t WaitingDays(const LocalTime& start, LocalDates& dates, const OutboundEntry& entry) {
  const LocalTime d = WaitingDate(dates, entry);
  return DaysFromCivil(start.year, start.month, start.day) - DaysFromCivil(d.year, d.month, d.day);
}

bool IsStale(const Settings& settings, const LocalTime& start, LocalDates& dates,
             const OutboundEntry& entry) {
  if (settings.max_age <= 0) return false;
  return WaitingDays(start, dates, entry) > settings.max_age;
}

void StaleNotice(const LogContext& log, const OutboundEntry& entry) {
  if (!log.log_oversize || !IsStale(log.settings, log.start_time, log.dates, entry)) return;
  const LocalTime d = WaitingDate(log.dates, entry);
  LogWriter(log, "Outbound of " + AddressString(entry.address) + " waiting since " +
                     RightAligned(d.day, 2, '0') + "." + RightAligned(d.month, 2, '0') + "." +
                     RightAligned(d.year, 4, '0'));
}

void TotalsNotice(const LogContext& log, const RunTotals& totals) {
  LogWriter(log, "Outboundpath contains " + std::to_string(totals.bytes) + " Bytes ");
  LogWriter(log, "Outboundpath contains " + std::to_string(totals.files) + " Files ");
}

}  // namespace quorvel
