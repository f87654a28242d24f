// SPDX-License-Identifier: MIT
// The monitoring check (--check): the report's records judged against the
// configured limits, told in one line by the plugin convention of Nagios
// and Icinga: "QUORVEL STATE - summary | perfdata", and its exit code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "config/settings.h"
#include "feeds/queue_report.h"

namespace quorvel {

/// The states in the order of their exit codes.
enum class CheckState { kOk = 0, kWarning = 1, kCritical = 2, kUnknown = 3 };

/// An address that a reason of the state names, with what orders it
/// among the others: the longest waiting first, then the most bytes.
struct CheckAddress {
  std::string address;  // as text
  int64_t days = 0;     // how many days it waits
  int64_t bytes = 0;
  std::string note;  // told after it in parentheses (its last call's text); empty: none
};

/// What the check gathers from the records, row by row.
struct CheckFigures {
  int64_t zone_areas = 0;
  /// The paths of the zone areas whose directory was not found.
  std::vector<std::string> absent;
  int64_t addresses = 0;  // rows
  int64_t files = 0;
  int64_t bytes = 0;
  int64_t oldest_days = 0;  // the longest waiting age
  /// Addresses (in the table's order) waiting longer than the critical
  /// days, longer than max_age, above their size limit, with a lock left
  /// behind, with listed files that are gone.
  std::vector<CheckAddress> critical;
  std::vector<CheckAddress> stale;
  std::vector<CheckAddress> oversize;
  std::vector<CheckAddress> busy_stale;
  std::vector<CheckAddress> missing;
  /// Rows whose mailer's last call failed, and rows on hold.
  std::vector<CheckAddress> failing;
  std::vector<CheckAddress> held;
  /// Zone directories beside the configured ones that no line covers and
  /// that hold mail.
  std::vector<std::string> unconfigured;
};

/// Days of waiting above which the check is critical: check_critical_days
/// when above 0, else twice max_age; 0 when neither is set (never).
int64_t CriticalDays(const Settings& settings);

/// The check as a writer of the queue's records: it keeps the figures,
/// and a few addresses, not the records.
class CheckWriter : public QueueReportWriter {
 public:
  explicit CheckWriter(const Settings& settings) : settings_(settings) {}

  void BeginRun(long long) override {}
  void BeginZoneArea(const ZoneAreaRecord& area) override;
  void Row(const AddressRecord& row) override;
  /// An address that waits without a row (a lock, missing files).
  void Other(const AddressRecord& other) override;
  void EndZoneArea(const ZoneAreaRecord&, const ZoneAreaSummary&) override {}
  void EndRun(const RunSummary& run) override;

  const CheckFigures& figures() const { return figures_; }

 private:
  const Settings& settings_;
  CheckFigures figures_;
};

/// UNKNOWN when no zone area is configured or none of them was found: the
/// check would look at nothing.
CheckState StateOf(const CheckFigures& figures);

/// The check's line (without its line end) for a complete picture. Its
/// reasons, worst first, are separated by " / " (a monitoring system turns
/// ";" into ":"), each names its addresses worst first, and an address
/// stands only under the worst reason it has.
std::string CheckLine(const CheckFigures& figures, const Settings& settings);

/// The line of a check whose picture is incomplete: its reasons, the
/// first of them told whole.
std::string UnknownCheckLine(const std::vector<std::string>& reasons);

}  // namespace quorvel
