// SPDX-License-Identifier: MIT
// Lines in the mailer's log: "* dd Mon hh:mm:ss QUORVEL text".
#pragma once

#include <string>
#include <string_view>

#include "config/settings.h"
#include "outbound/entry.h"
#include "platform/log_append.h"
#include "platform/timing.h"
#include "platform/warning.h"

namespace quorvel {

struct Console;

/// The log's share of the run.
struct LogContext {
  LogContext(const Settings& settings, Console& console, LocalTime start_time, bool log_oversize,
             Warnings& warnings)
      : settings(settings),
        console(console),
        start_time(start_time),
        log_oversize(log_oversize),
        warnings(warnings) {}

  const Settings& settings;
  Console& console;
  LocalTime start_time;  // every line of a run bears it
  bool log_oversize = false;
  /// Where a log that cannot be appended to is reported.
  Warnings& warnings;
  /// The log's directory, held from the run's first line to its end. A
  /// line changes nothing else of the context, which is passed as const.
  mutable LogFile file;
  /// The local dates of the rows' waiting ages, kept from row to row.
  mutable LocalDates dates;
};

/// The whole line for `text`, its CR LF included.
std::string LogLine(const LocalTime& time, std::string_view text);

/// Appends one line to the log file, or writes it to the console when no
/// log file is set. A log that cannot be written loses only this line; it
/// is reported once a run.
void LogWriter(const LogContext& log, std::string_view text);

/// With "-m": one line for an entry above its limit (nodes max_size_node,
/// points max_size_nonode).
void OversizeNotice(const LogContext& log, const OutboundEntry& entry);

/// Whether the entry's bytes lie above its address's SizeLimit, whether or
/// not "-m" was given.
bool IsOversize(const Settings& settings, const OutboundEntry& entry);

/// The local calendar date of the entry's waiting age (its oldest file),
/// through `dates`, which keeps the days it found for the next rows.
LocalTime WaitingDate(LocalDates& dates, const OutboundEntry& entry);

/// The whole calendar days from the local date of the entry's waiting age
/// to the start date: the time of day plays no part.
int64_t WaitingDays(const LocalTime& start, LocalDates& dates, const OutboundEntry& entry);

/// Whether the entry waits more than max_age days (WaitingDays); never when
/// max_age is 0 or below.
bool IsStale(const Settings& settings, const LocalTime& start, LocalDates& dates,
             const OutboundEntry& entry);

/// With "-m": "Outbound of Z:N/F.P waiting since DD.MM.YYYY" (the waiting
/// age's date) for an entry that IsStale, so the sysop sees who does not
/// collect their mail.
void StaleNotice(const LogContext& log, const OutboundEntry& entry);

/// The two lines with the run's totals.
void TotalsNotice(const LogContext& log, const RunTotals& totals);

}  // namespace quorvel
