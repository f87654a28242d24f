// SPDX-License-Identifier: MIT
#include "run/hygiene_list.h"

#include <string>
#include <vector>

#include "feeds/report_text.h"
#include "outbound/entry.h"
#include "outbound/scan.h"
#include "outbound/unconfigured.h"
#include "outbound/zone_area_listing.h"
#include "platform/console.h"
#include "platform/timing.h"
#include "platform/warning.h"
#include "run/quiet.h"
#include "run/run.h"
#include "text/screen_text.h"

namespace quorvel {

void WriteHygieneList(Console& c, const HygieneReport& report, long long now) {
  for (const HygieneFinding& f : report.findings) {
    std::string line(HygieneKindWord(f.kind));
    line += "  ";
    AppendScreenText(f.path, c.ShowsUtf8(), &line);
    const int64_t days = AgeInDays(f.mtime, now);
    line += "  " + std::to_string(days) + (days == 1 ? " day  " : " days  ");
    line += std::to_string(f.size) + (f.size == 1 ? " byte  " : " bytes  ");
    line += HygieneAdvice(f.kind);
    c.Write(line);
    c.LineEnd();
  }
  std::string counts = "hygiene:";
  for (int k = 0; k < kHygieneKinds; ++k)
    counts += (k == 0 ? " " : ", ") + std::to_string(report.counts[static_cast<size_t>(k)]) + " " +
              std::string(HygieneKindWord(static_cast<HygieneKind>(k)));
  c.Write(counts);
  c.LineEnd();
  c.Flush();
}

int Hygiene(RunEnvironment& env) {
  constexpr int kFailed = 2;
  QuietConsole quiet;
  NoWaiting no_waiting;
  Warnings warnings(env.console);
  ConfiguredRun configured = TakeConfiguration(env.config_path, quiet, no_waiting, warnings);
  for (const std::string& line : quiet.error_lines) env.console.WriteErrorLine(line);
  if (configured.ended || !configured.publish || warnings.any()) {
    env.console.Flush();
    return kFailed;
  }
  const Settings& settings = configured.settings;
  const long long now = UnixTimeOf(env.clock.Now());
  HygieneNotes notes(now, settings.busy_stale_hours);
  // The walk a run makes, with no table kept beyond each zone area and no
  // control file read; what it cannot read is told as it is met.
  RunTotals totals;
  EntryTable table;
  Scanner scanner(settings, quiet, no_waiting, totals, table, warnings,
                  {false, LockedFlowFile::kTell, &notes});
  std::vector<ZoneAreaListing> listings = ListZoneAreas(settings);
  NoteHygieneCandidates(notes, settings, listings, warnings);
  for (size_t i = 0; i < listings.size(); ++i) {
    table.Clear();
    const ScanResult scan = ScanZoneArea(scanner, i, listings[i]);
    listings[i] = ZoneAreaListing();
    // A flow file whose reading failed part way ends its zone area only.
    if (!scan.ok) warnings.Cannot("read", scan.failed_path, scan.error);
  }
  const HygieneReport report =
      FinishHygiene(std::move(notes), FindUnconfiguredZoneAreas(settings).areas);
  WriteHygieneList(env.console, report, now);
  if (warnings.any()) return kFailed;
  return report.findings.empty() ? 0 : 1;
}

}  // namespace quorvel
