// SPDX-License-Identifier: MIT
#include "run/hygiene_list.h"

#include <cerrno>
#include <string>
#include <vector>

#include "feeds/report_text.h"
#include "outbound/item_names.h"
#include "outbound/unconfigured.h"
#include "outbound/zone_area_listing.h"
#include "platform/console.h"
#include "platform/dir_search.h"
#include "platform/timing.h"
#include "platform/warning.h"
#include "run/quiet.h"
#include "run/run.h"
#include "text/screen_text.h"

namespace quorvel {
namespace {

/// A listed directory's entries, each looked up by its name.
HygieneDirectory Entries(const std::string& path, bool zone_directory,
                         const DirectoryNames& names) {
  HygieneDirectory dir{path, zone_directory, {}};
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string_view name = names[i];
    if (name == "." || name == "..") continue;
    if (std::optional<FoundFile> found = FindExact(JoinPath(path, name), SearchMask::kEverything))
      dir.entries.push_back(std::move(*found));
  }
  return dir;
}

}  // namespace

int WriteHygieneList(Console& c, const HygieneReport& report, long long now) {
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
  for (const HygieneFailure& f : report.failures) WarnCannot(c, f.verb, f.path, f.error);
  if (!report.failures.empty()) return 2;
  return report.findings.empty() ? 0 : 1;
}

}  // namespace quorvel

namespace quorvel {

HygieneReport FindHygieneOf(const Settings& settings, const std::vector<ZoneAreaListing>& listings,
                            const UnconfiguredZoneAreas& unconfigured, long long now) {
  std::vector<HygieneDirectory> dirs;
  std::vector<HygieneFailure> failures;
  for (size_t i = 0; i < listings.size(); ++i) {
    const ZoneAreaListing& listing = listings[i];
    const std::string& path = settings.zone_areas[i].path;
    if (!listing.found) continue;
    if (listing.error) failures.push_back({"list", path, listing.error});
    dirs.push_back(Entries(path, true, listing.names));
    for (const PointDirectoryListing& point : listing.point_directories) {
      const std::string point_path = JoinPath(path, listing.names[point.at]);
      if (point.error) failures.push_back({"list", point_path, point.error});
      dirs.push_back(Entries(point_path, false, point.names));
    }
  }
  HygieneReport report = FindHygiene(dirs, now, settings.busy_stale_hours);
  report.failures.insert(report.failures.begin(), failures.begin(), failures.end());
  for (const UnconfiguredZoneArea& area : unconfigured.areas)
    AddHygieneFinding(&report, {HygieneKind::kUnconfigured, area.path, area.oldest, area.bytes});
  return report;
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
  const HygieneReport report =
      FindHygieneOf(settings, ListZoneAreas(settings), FindUnconfiguredZoneAreas(settings), now);
  return WriteHygieneList(env.console, report, now);
}

}  // namespace quorvel
