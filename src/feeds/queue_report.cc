// SPDX-License-Identifier: MIT
#include "feeds/queue_report.h"

#include <cstdint>
#include <string_view>
#include <utility>

#include "base/civil_date.h"
#include "feeds/report_text.h"
#include "log/log_writer.h"

namespace quorvel {
namespace {

/// What the walk noted of the record's address.
void TakeNotes(const ControlNotes& notes, const Settings& settings, const LocalTime& start,
               AddressRecord* r) {
  r->busy = notes.busy;
  r->call = notes.call;
  if (!notes.has_rare()) return;
  const RareNotes* rare = &notes.rare();
  r->poll = rare->poll;
  r->hold_until = rare->hold_until;
  r->held = HoldStateAt(rare->hold_until, UnixTimeOf(start)) == HoldState::kHeld;
  if (rare->busy_since) {
    r->busy_since = *rare->busy_since;
    // Hours beyond what seconds can hold are never reached.
    const int64_t hours = settings.busy_stale_hours;
    r->busy_stale = hours > 0 && hours < INT64_MAX / 3600 &&
                    UnixTimeOf(start) - *rare->busy_since > hours * 3600;
  }
  r->last_try = rare->last_try;
  r->failing = rare->last_try && LastCallFailed(*rare->last_try);
  r->missing = rare->missing;
  r->missing_count = rare->missing_count;
}

}  // namespace

QueueReport::QueueReport(const LocalTime& started) { run_.started = UnixTimeOf(started); }

void QueueReport::BeginRun() {
  for (QueueReportWriter* w : writers_) w->BeginRun(run_.started);
}

void QueueReport::BeginZoneArea(ZoneAreaRecord area) {
  area_ = std::move(area);
  area_sums_ = {};
  for (QueueReportWriter* w : writers_) w->BeginZoneArea(area_);
}

void QueueReport::Row(const AddressRecord& row) {
  ++area_sums_.rows;
  area_sums_.row_bytes += row.bytes;
  area_sums_.row_files += row.files;
  for (QueueReportWriter* w : writers_) w->Row(row);
}

void QueueReport::Other(const AddressRecord& other) {
  ++area_sums_.others;
  for (QueueReportWriter* w : writers_) w->Other(other);
}

void QueueReport::EndZoneArea() {
  run_.rows += area_sums_.rows;
  run_.row_bytes += area_sums_.row_bytes;
  run_.others += area_sums_.others;
  for (QueueReportWriter* w : writers_) w->EndZoneArea(area_, area_sums_);
}

void QueueReport::EndRun(const RunTotals& totals, std::vector<UnconfiguredZoneArea> unconfigured,
                         const HygieneReport* hygiene, RunCompleteness completeness) {
  run_.totals = totals;
  run_.unconfigured = std::move(unconfigured);
  run_.hygiene = hygiene;
  run_.complete = completeness.complete;
  run_.failures = std::move(completeness.failures);
  for (QueueReportWriter* w : writers_) w->EndRun(run_);
}

AddressRecord RowRecord(const OutboundEntry& entry, RowResult row, const EntryKinds* kinds,
                        const ControlNotes* notes, const Settings& settings, const LocalTime& start,
                        LocalDates& dates) {
  AddressRecord r;
  r.address = entry.address;
  r.name_source = row.source;
  r.name = std::move(row.name);
  r.oldest = entry.date;
  r.oldest_days = DaysFromCivil(start.year, start.month, start.day) -
                  DaysFromCivil(entry.date.year, entry.date.month, entry.date.day);
  r.waiting_since = entry.waiting_since;
  r.waiting_days = WaitingDays(start, dates, entry);
  r.bytes = entry.bytes;
  r.files = entry.files;
  if (notes) TakeNotes(*notes, settings, start, &r);
  if (kinds) {
    r.kinds = kinds->kinds;
    // The letters are kept beside the entry, any other flavour in the notes.
    const std::string_view others = notes ? notes->rare().flavours : std::string_view();
    if (kinds->flavour_letters != 0 || !others.empty())
      r.flavours = FlavourText(kinds->flavour_letters, others);
  }
  // A limit of 0 or less is none for the machine-read outputs, which would
  // otherwise call every row oversize; the -m log keeps the table's rule.
  r.oversize = SizeLimit(settings, entry.address) > 0 && IsOversize(settings, entry);
  r.stale = IsStale(settings, start, dates, entry);
  return r;
}

bool TellsOfWaiting(const ControlNotes& n, const LocalTime& start) {
  if (n.busy || n.call) return true;
  if (!n.has_rare()) return false;
  // A try file alone tells nothing: the mailer leaves one after every call,
  // good or bad.
  const RareNotes& rare = n.rare();
  return rare.missing_count > 0 || rare.poll ||
         HoldStateAt(rare.hold_until, UnixTimeOf(start)) == HoldState::kHeld;
}

AddressRecord OtherRecord(const FidoAddress& address, const ControlNotes& notes,
                          const Settings& settings, const LocalTime& start) {
  AddressRecord r;
  r.address = address;
  TakeNotes(notes, settings, start, &r);
  r.flavours = notes.rare().flavours;
  return r;
}

}  // namespace quorvel
