// SPDX-License-Identifier: MIT
// The run's figures for Prometheus (prom_file): the text format that the
// node exporter's textfile collector reads, per address (the rows and those
// that wait without a row), per zone area and for the run. Replaced whole
// like the display files, so the collector never reads half a file.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "feeds/queue_report.h"
#include "platform/replacement_file.h"

namespace quorvel {

/// A label value as the text format writes it between its double quotes:
/// UTF-8 (a text that is not is read as code page 437), with "\", the
/// double quote and the line feed escaped.
std::string PrometheusLabelValue(std::string_view text);

/// The address as the `address` label gives it: "2:241/10" for a node,
/// "2:241/10.12" for a point.
std::string PrometheusAddress(const FidoAddress& address);

/// The figures as a writer of the queue's records, into `file` (made ready
/// before the table by the output set, which also puts it in place). The
/// samples of one metric stand together, so the per-address ones are kept
/// until the run ends. `begun` is when the run began, for its duration.
class PrometheusWriter : public QueueReportWriter {
 public:
  PrometheusWriter(TextOutput& file, std::chrono::steady_clock::time_point begun)
      : file_(file), begun_(begun) {}

  void BeginRun(long long started) override { started_ = started; }
  void BeginZoneArea(const ZoneAreaRecord& area) override;
  void Row(const AddressRecord& row) override;
  void Other(const AddressRecord& other) override;
  void EndZoneArea(const ZoneAreaRecord& area, const ZoneAreaSummary& summary) override;
  void EndRun(const RunSummary& run) override;

 private:
  void Address(const AddressRecord& record, bool row);

  TextOutput& file_;
  std::chrono::steady_clock::time_point begun_;
  long long started_ = 0;
  std::string area_;  // the zone area in hand, as its label value
  // The samples of each metric, in the order they come.
  std::string bytes_, files_, oldest_, waiting_since_, busy_, busy_since_, hold_until_, held_,
      poll_, last_try_failing_, last_try_at_, missing_;
  std::string area_bytes_, area_files_, area_rows_, area_others_, area_found_, area_complete_;
};

}  // namespace quorvel
