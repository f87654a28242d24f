// SPDX-License-Identifier: MIT
// The run's state in one place: built once by RunProgram and handed down,
// piece by piece, to the walk, the report, the names and the log.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "config/settings.h"
#include "outbound/entry.h"
#include "outbound/zone_area_listing.h"
#include "platform/timing.h"
#include "report/output_set.h"

namespace quorvel {

struct ToldLines;

struct RunContext {
  const Settings settings;
  OutputName output;  // argument 1
  bool log_oversize = false;
  /// False when the run must create or replace no file (no display file,
  /// no report of any kind), as when its configuration could not be read:
  /// a table made from the initial settings would tell callers that
  /// nothing waits, when nothing was looked at. The screen shows the run.
  bool publish = true;
  LocalTime start_time;
  RunTotals totals;
  EntryTable table;  // the zone area in hand
  /// The monitoring check: no waiting for locked flow files.
  bool check = false;
  /// The live view: no waiting for locked flow files and no log line.
  bool live = false;
  /// Told the zone areas' listings before the walk (the live view watches
  /// the point directories they found).
  std::function<void(const std::vector<ZoneAreaListing>&)> listed{};
  /// When the program began, for the run's duration.
  std::chrono::steady_clock::time_point begun{};
  /// The run's stderr lines so far, for the reports' completeness (none:
  /// not kept).
  const ToldLines* told = nullptr;
};

}  // namespace quorvel
