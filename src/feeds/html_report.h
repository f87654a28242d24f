// SPDX-License-Identifier: MIT
// The table as a web page (html_file): one self-contained HTML5 file with
// the rows of the display files in the colours of NAME.ANS, and per row
// what the JSON report tells beyond the table. It needs no script and makes
// no request; a few inline lines sort the columns when scripts run. On a
// narrow screen (a phone) each row folds onto three lines.
#pragma once

#include <string>

#include "config/settings.h"
#include "feeds/queue_report.h"
#include "platform/replacement_file.h"

namespace quorvel {

/// The web page as a writer of the queue's records, into `file` (made ready
/// before the table by the output set, which also puts it in place). The
/// rows go out as they come; only the addresses without a row, listed below
/// the table, wait for the end of the run.
class HtmlReportWriter : public QueueReportWriter {
 public:
  HtmlReportWriter(TextOutput& file, const Settings& settings) : file_(file), settings_(settings) {}

  void BeginRun(long long started) override;
  void BeginZoneArea(const ZoneAreaRecord& area) override;
  void Row(const AddressRecord& row) override;
  void Other(const AddressRecord& other) override;
  void EndZoneArea(const ZoneAreaRecord& area, const ZoneAreaSummary& summary) override;
  void EndRun(const RunSummary& run) override;

 private:
  void Flush();

  TextOutput& file_;
  const Settings& settings_;
  std::string text_;    // what is made and not yet handed to the file
  std::string others_;  // the rows of the table below the queue
  // A row's name as UTF-8 and fitted to its column, their room kept from
  // row to row.
  std::string name_;
  std::string fitted_;
  long long started_ = 0;
};

}  // namespace quorvel
