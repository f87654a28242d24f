// SPDX-License-Identifier: MIT
// What the run found, for the outputs that machines read (the JSON report,
// the web page and whatever else watches the queue): a record per row of
// the table, handed on as the row is written, a record per address that
// waits without a row, and a summary of each zone area and of the run.
// Every such output is a QueueReportWriter; none of them keeps more than
// the record in hand.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/settings.h"
#include "names/name_sources.h"
#include "outbound/control_notes.h"
#include "outbound/entry.h"
#include "outbound/hygiene.h"
#include "outbound/unconfigured.h"
#include "platform/timing.h"
#include "report/rows.h"

namespace quorvel {

/// One address: a row of the table, or one that waits without a row (then
/// only the address and what its notes tell are set). Texts are bytes as
/// the table and the outbound hold them (code page 437 names, paths as
/// found); each writer converts them for its format. Instants are Unix
/// seconds.
struct AddressRecord {
  FidoAddress address;
  NameSource name_source = NameSource::kNone;
  std::string name;  // the name column as written (31 characters; empty: not found)
  Date oldest;
  int64_t oldest_days = 0;  // whole calendar days from `oldest` to the run's start date
  /// The waiting age (rows only): the oldest modification time of what
  /// waits, and the whole calendar days from its local date to the run's
  /// start date, as `oldest_days` counts them.
  std::optional<int64_t> waiting_since;
  int64_t waiting_days = 0;
  int64_t bytes = 0;
  int64_t files = 0;
  std::string flavours;  // sorted letters
  bool busy = false;
  bool call = false;
  bool poll = false;  // an empty flow file asks the mailer to call
  std::optional<int64_t> hold_until;
  bool held = false;      // hold_until lies after the run's start; else the hold has ended
  bool oversize = false;  // above its limit when one is set (above 0), with or without "-m"
  bool stale = false;     // waiting (waiting_days) longer than max_age, with or without "-m"
  std::optional<int64_t> busy_since;
  bool busy_stale = false;          // busy for longer than busy_stale_hours
  std::optional<TryNote> last_try;  // its `at` is the try file's time
  bool failing = false;             // the last call that last_try tells of failed
  ItemKinds kinds;
  std::vector<std::string> missing;  // bytes as the flow files list them
  int64_t missing_count = 0;
};

/// A configured outbound directory, as its rows begin.
struct ZoneAreaRecord {
  std::string path;
  std::string caption;
  std::optional<uint16_t> zone;  // nothing when the directory was not found
  bool bar = false;              // whether the table shows its bar
  /// False when input of the zone area could not be read (a listing, a
  /// flow file): what it shows is not all that waits there.
  bool complete = true;
};

/// A zone area's sums, once its rows and its addresses without a row are
/// all handed on.
struct ZoneAreaSummary {
  int64_t rows = 0;
  int64_t row_bytes = 0;
  int64_t row_files = 0;
  int64_t others = 0;  // addresses that wait without a row
};

/// Whether a run saw the whole outbound, and what it told on the way.
struct RunCompleteness {
  /// False when any input of the run was lost (a listing, a flow file, a
  /// list, the configuration); a log or an extra that failed leaves it.
  bool complete = true;
  /// The lines told on standard error until the report is closed, each
  /// without its "quorvel: ".
  std::vector<std::string> failures;
};

/// The run's sums, after the last zone area.
struct RunSummary {
  long long started = 0;  // Unix seconds
  RunTotals totals;       // the footer's
  int64_t rows = 0;
  int64_t row_bytes = 0;  // every row's bytes, packets and requests included
  int64_t others = 0;
  /// The zone directories beside the configured ones that no line covers.
  std::vector<UnconfiguredZoneArea> unconfigured;
  /// What --hygiene finds, for the outputs that tell it; nullptr: not looked.
  const HygieneReport* hygiene = nullptr;
  /// False when any input of the run was lost (a listing, a flow file, a
  /// list, the configuration); a log or an extra that failed leaves it.
  bool complete = true;
  /// The lines told on standard error until the report is closed, each
  /// without its "quorvel: ".
  std::vector<std::string> failures;
};

/// An output made from the records, told of them in the table's order:
/// BeginRun, then per zone area BeginZoneArea, its rows, its addresses
/// without a row (by address), EndZoneArea; last EndRun.
struct QueueReportWriter {
  virtual ~QueueReportWriter() = default;
  virtual void BeginRun(long long started) = 0;
  virtual void BeginZoneArea(const ZoneAreaRecord& area) = 0;
  virtual void Row(const AddressRecord& row) = 0;
  virtual void Other(const AddressRecord& other) = 0;
  virtual void EndZoneArea(const ZoneAreaRecord& area, const ZoneAreaSummary& summary) = 0;
  virtual void EndRun(const RunSummary& run) = 0;
};

/// Hands every record to each of its writers in turn and keeps the sums.
/// Without a writer it does nothing, and the run need not make records.
class QueueReport {
 public:
  explicit QueueReport(const LocalTime& started);
  void Add(QueueReportWriter& writer) { writers_.push_back(&writer); }
  bool empty() const { return writers_.empty(); }

  void BeginRun();
  void BeginZoneArea(ZoneAreaRecord area);
  void Row(const AddressRecord& row);
  void Other(const AddressRecord& other);
  void EndZoneArea();
  void EndRun(const RunTotals& totals, std::vector<UnconfiguredZoneArea> unconfigured = {},
              const HygieneReport* hygiene = nullptr, RunCompleteness completeness = {});

 private:
  std::vector<QueueReportWriter*> writers_;
  ZoneAreaRecord area_;
  ZoneAreaSummary area_sums_;
  RunSummary run_;
};

/// The record of the row that WriteEntryRow wrote for `entry` (`row` is its
/// result, whose name it takes), with the kinds kept beside the entry and
/// the walk's `notes` of that address (nullptr: none); its waiting age's
/// date through `dates`.
AddressRecord RowRecord(const OutboundEntry& entry, RowResult row, const EntryKinds* kinds,
                        const ControlNotes* notes, const Settings& settings, const LocalTime& start,
                        LocalDates& dates);

/// Whether the walk's notes of an address tell that something waits for it
/// without a row at `start` (a lock, a hold that lasts beyond it, a missing
/// file, a pending poll); a flavour comes with a row, and a try file alone
/// tells nothing (one stays after every call), nor does a hold that ended.
bool TellsOfWaiting(const ControlNotes& notes, const LocalTime& start);

/// The record of an address that has no row, from its notes.
AddressRecord OtherRecord(const FidoAddress& address, const ControlNotes& notes,
                          const Settings& settings, const LocalTime& start);

}  // namespace quorvel
