// SPDX-License-Identifier: MIT
#include "feeds/prometheus_file.h"

#include <charconv>
#include <cstdint>

#include "base/fido_address.h"
#include "feeds/report_text.h"
#include "platform/timing.h"

namespace quorvel {
namespace {

/// One metric: its HELP and TYPE lines, then its samples.
void AppendFamily(std::string& out, std::string_view name, std::string_view help,
                  const std::string& samples) {
  out.append("# HELP ").append(name).append(" ").append(help).append("\n");
  out.append("# TYPE ").append(name).append(" gauge\n");
  out.append(samples);
}

void AppendSample(std::string& out, std::string_view name, std::string_view labels, int64_t value) {
  out.append(name);
  if (!labels.empty()) out.append("{").append(labels).append("}");
  out.append(" ").append(std::to_string(value));
  out.push_back('\n');
}

/// A number of seconds with up to microseconds, as the C locale writes it.
std::string SecondsText(double seconds) {
  char buffer[32];
  const auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed, 6);
  if (error != std::errc()) return "0";
  return std::string(buffer, end);
}

}  // namespace

std::string PrometheusLabelValue(std::string_view text) {
  std::string out;
  for (char c : PathText(text)) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '"')
      out += "\\\"";
    else if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
  return out;
}

std::string PrometheusAddress(const FidoAddress& a) {
  std::string text =
      std::to_string(a.zone) + ":" + std::to_string(a.net) + "/" + std::to_string(a.node);
  if (a.point != 0) text.append(".").append(std::to_string(a.point));
  return text;
}

void PrometheusWriter::BeginZoneArea(const ZoneAreaRecord& area) {
  area_ = "zone_area=\"" + PrometheusLabelValue(area.path) + "\"";
}

void PrometheusWriter::Address(const AddressRecord& r, bool row) {
  const std::string labels = area_ + ",address=\"" + PrometheusAddress(r.address) + "\"";
  AppendSample(bytes_, "quorvel_address_waiting_bytes", labels, r.bytes);
  AppendSample(files_, "quorvel_address_waiting_files", labels, r.files);
  if (row) {
    const long long midnight = LocalMidnight(r.oldest.year, r.oldest.month, r.oldest.day);
    AppendSample(oldest_, "quorvel_address_oldest_timestamp_seconds", labels, midnight);
  }
  if (r.waiting_since)
    AppendSample(waiting_since_, "quorvel_address_waiting_since_timestamp_seconds", labels,
                 *r.waiting_since);
  AppendSample(busy_, "quorvel_address_busy", labels, r.busy || r.call ? 1 : 0);
  if (r.busy_since)
    AppendSample(busy_since_, "quorvel_address_busy_since_timestamp_seconds", labels,
                 *r.busy_since);
  if (r.hold_until)
    AppendSample(hold_until_, "quorvel_address_hold_until_timestamp_seconds", labels,
                 *r.hold_until);
  AppendSample(held_, "quorvel_address_held", labels, r.held ? 1 : 0);
  AppendSample(poll_, "quorvel_address_poll", labels, r.poll ? 1 : 0);
  if (r.last_try) {
    AppendSample(last_try_failing_, "quorvel_address_last_try_failing", labels, r.failing ? 1 : 0);
    AppendSample(last_try_at_, "quorvel_address_last_try_timestamp_seconds", labels,
                 r.last_try->at);
  }
  AppendSample(missing_, "quorvel_address_missing_files", labels, r.missing_count);
}

void PrometheusWriter::Row(const AddressRecord& row) { Address(row, true); }

void PrometheusWriter::Other(const AddressRecord& other) { Address(other, false); }

void PrometheusWriter::EndZoneArea(const ZoneAreaRecord& area, const ZoneAreaSummary& sums) {
  AppendSample(area_bytes_, "quorvel_zone_area_waiting_bytes", area_, sums.row_bytes);
  AppendSample(area_files_, "quorvel_zone_area_waiting_files", area_, sums.row_files);
  AppendSample(area_rows_, "quorvel_zone_area_addresses", area_, sums.rows);
  AppendSample(area_others_, "quorvel_zone_area_addresses_without_row", area_, sums.others);
  AppendSample(area_found_, "quorvel_zone_area_found", area_, area.zone ? 1 : 0);
  AppendSample(area_complete_, "quorvel_zone_area_complete", area_, area.complete ? 1 : 0);
}

void PrometheusWriter::EndRun(const RunSummary& run) {
  std::string out;
  AppendFamily(out, "quorvel_address_waiting_bytes",
               "Bytes waiting for the address: those of its row.", bytes_);
  AppendFamily(out, "quorvel_address_waiting_files",
               "Files waiting for the address: those of its row.", files_);
  AppendFamily(out, "quorvel_address_oldest_timestamp_seconds",
               "Local midnight of the row's date, the oldest of its items, as Unix time.", oldest_);
  AppendFamily(out, "quorvel_address_waiting_since_timestamp_seconds",
               "Modification time of the oldest file that waits for the address (its packets "
               "and requests, its flow files and the files they list), as Unix time.",
               waiting_since_);
  AppendFamily(out, "quorvel_address_busy",
               "1 while a busy or call file of the address stands in the outbound.", busy_);
  AppendFamily(out, "quorvel_address_busy_since_timestamp_seconds",
               "Modification time of the address's earlier busy or call file, as Unix time.",
               busy_since_);
  AppendFamily(out, "quorvel_address_hold_until_timestamp_seconds",
               "The time on the first line of the address's hold file, as Unix time.", hold_until_);
  AppendFamily(out, "quorvel_address_held",
               "1 while the address's hold file holds a time after the run's start.", held_);
  AppendFamily(out, "quorvel_address_poll",
               "1 while an empty flow file of a flavour but hold asks the mailer to call.", poll_);
  AppendFamily(out, "quorvel_address_last_try_failing",
               "1 when the mailer's try file tells that its last call to the address failed.",
               last_try_failing_);
  AppendFamily(out, "quorvel_address_last_try_timestamp_seconds",
               "Modification time of the address's try file, its last call, as Unix time.",
               last_try_at_);
  AppendFamily(out, "quorvel_address_missing_files",
               "Files that the address's flow files list but that do not exist.", missing_);
  AppendFamily(out, "quorvel_zone_area_waiting_bytes",
               "Bytes of the zone area's rows, packets and requests included.", area_bytes_);
  AppendFamily(out, "quorvel_zone_area_waiting_files", "Files of the zone area's rows.",
               area_files_);
  AppendFamily(out, "quorvel_zone_area_addresses", "Rows of the zone area: addresses with mail.",
               area_rows_);
  AppendFamily(out, "quorvel_zone_area_addresses_without_row",
               "Addresses of the zone area that wait without a row (a lock, a hold, missing "
               "files).",
               area_others_);
  AppendFamily(out, "quorvel_zone_area_found", "1 when the zone area's directory was found.",
               area_found_);
  AppendFamily(out, "quorvel_zone_area_complete",
               "1 when everything of the zone area could be read; 0 when a listing or a flow "
               "file could not, so that more may wait than it shows.",
               area_complete_);
  std::string sample;
  for (const UnconfiguredZoneArea& a : run.unconfigured)
    AppendSample(sample, "quorvel_unconfigured_zone_area_items",
                 "path=\"" + PrometheusLabelValue(a.path) + "\"", a.items);
  AppendFamily(out, "quorvel_unconfigured_zone_area_items",
               "Outbound items in a zone directory beside a configured one that no zone area "
               "line covers (never scanned into the table).",
               sample);
  sample.clear();
  if (run.hygiene) {
    for (int k = 0; k < kHygieneKinds; ++k)
      AppendSample(sample, "quorvel_hygiene_findings",
                   "kind=\"" + std::string(HygieneKindWord(static_cast<HygieneKind>(k))) + "\"",
                   run.hygiene->counts[static_cast<size_t>(k)]);
    AppendFamily(out, "quorvel_hygiene_findings",
                 "What --hygiene finds in the outbound, per kind: files that will never be sent "
                 "or confuse the mailer.",
                 sample);
    sample.clear();
  }
  AppendSample(sample, "quorvel_waiting_bytes", "", run.row_bytes);
  AppendFamily(out, "quorvel_waiting_bytes",
               "Bytes of every row of the run, packets and requests included.", sample);
  sample.clear();
  AppendSample(sample, "quorvel_waiting_files", "", run.totals.files);
  AppendFamily(out, "quorvel_waiting_files", "Files of every row of the run.", sample);
  sample.clear();
  AppendSample(sample, "quorvel_waiting_addresses", "", run.rows);
  AppendFamily(out, "quorvel_waiting_addresses", "Rows of the run: addresses with mail.", sample);
  sample.clear();
  AppendSample(sample, "quorvel_run_complete", "", run.complete ? 1 : 0);
  AppendFamily(out, "quorvel_run_complete",
               "1 when the run read all its input; 0 when a listing, a flow file, a list or the "
               "configuration could not be read.",
               sample);
  sample.clear();
  AppendSample(sample, "quorvel_run_start_timestamp_seconds", "", started_);
  AppendFamily(out, "quorvel_run_start_timestamp_seconds",
               "When the run that wrote this file began, as Unix time.", sample);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - begun_;
  AppendFamily(out, "quorvel_run_duration_seconds",
               "How long the run took to read the configuration, the outbound and the lists.",
               "quorvel_run_duration_seconds " + SecondsText(took.count()) + "\n");
  file_.Write(out);
}

}  // namespace quorvel
