// Lines in the mailer's log: "* dd Mon hh:mm:ss QUORVEL text".
#pragma once

#include <string>
#include <string_view>

#include "config/settings.h"
#include "outbound/entry.h"
#include "platform/timing.h"

namespace quorvel {

struct Console;

/// The log's share of the run.
struct LogContext {
  const Settings& settings;
  Console& console;
  LocalTime start_time;  // every line of a run bears it
  bool log_oversize = false;
};

/// "Jan" .. "Dec" as the mailer's log writes them ("Mai", "Okt").
extern const char* const kMonthNames[12];

/// The whole line for `text`, its CR LF included.
std::string LogLine(const LocalTime& time, std::string_view text);

/// Appends one line to the log file, or writes it to the console when no
/// log file is set. A log that cannot be written loses only this line.
void LogWriter(const LogContext& log, std::string_view text);

/// With "-m": one line for an entry above its limit (nodes max_size_node,
/// points max_size_nonode).
void OversizeNotice(const LogContext& log, const OutboundEntry& entry);

/// The two lines with the run's totals.
void TotalsNotice(const LogContext& log, const RunTotals& totals);

}  // namespace quorvel
