// SPDX-License-Identifier: MIT
#include "run/hygiene_list.h"

#include <cerrno>
#include <string>
#include <vector>

#include "outbound/item_names.h"
#include "outbound/unconfigured.h"
#include "platform/console.h"
#include "platform/dir_search.h"
#include "platform/timing.h"
#include "platform/warning.h"
#include "report/report_text.h"
#include "run/quiet.h"
#include "run/run.h"
#include "text/screen_text.h"

namespace quorvel {
namespace {

/// Lists `path` into `dirs` (its point directories too, for a zone
/// directory); a directory that is not there is silent, any other failure
/// is kept in `report`.
void ListForHygiene(const std::string& path, bool zone_directory,
                    std::vector<HygieneDirectory>* dirs, HygieneReport* report) {
  std::optional<FoundFile> self = FindExact(path, SearchMask::kEverything);
  if (!self || !self->is_directory) return;
  std::vector<std::string> names;
  if (!ListDirectory(path, [&](std::string_view name) { names.emplace_back(name); }))
    if (errno != ENOENT && errno != ENOTDIR) report->failures.push_back({"list", path, errno});
  HygieneDirectory dir{path, zone_directory, {}};
  std::vector<std::string> points;
  for (const std::string& name : names) {
    if (name == "." || name == "..") continue;
    std::optional<FoundFile> found = FindExact(JoinPath(path, name), SearchMask::kEverything);
    if (!found) continue;
    if (zone_directory && found->is_directory &&
        KindOfItem(name, true) == ItemKind::kPointDirectory)
      points.push_back(JoinPath(path, name));
    dir.entries.push_back(std::move(*found));
  }
  dirs->push_back(std::move(dir));
  for (const std::string& point : points) ListForHygiene(point, false, dirs, report);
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
  std::vector<HygieneDirectory> dirs;
  HygieneReport listing;
  for (const ZoneArea& area : settings.zone_areas) ListForHygiene(area.path, true, &dirs, &listing);
  HygieneReport report = FindHygiene(dirs, now, settings.busy_stale_hours);
  report.failures.insert(report.failures.begin(), listing.failures.begin(), listing.failures.end());
  for (const UnconfiguredZoneArea& area : FindUnconfiguredZoneAreas(settings).areas)
    AddHygieneFinding(&report, {HygieneKind::kUnconfigured, area.path, area.oldest, area.bytes});
  return WriteHygieneList(env.console, report, now);
}

}  // namespace quorvel
