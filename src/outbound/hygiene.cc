// SPDX-License-Identifier: MIT
#include "outbound/hygiene.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "outbound/item_names.h"
#include "outbound/scan.h"

namespace quorvel {
namespace {

constexpr long long kDay = 24 * 60 * 60;

bool Earlier(const HygieneFinding& a, const HygieneFinding& b) {
  if (a.kind != b.kind) return a.kind < b.kind;
  if (a.mtime != b.mtime) return a.mtime < b.mtime;
  return a.path < b.path;
}

bool IdLess(const FileId& a, const FileId& b) {
  return a.device != b.device ? a.device < b.device : a.inode < b.inode;
}

void AddHygieneFinding(HygieneReport* report, HygieneFinding finding) {
  ++report->counts[static_cast<size_t>(finding.kind)];
  report->findings.push_back(std::move(finding));
}

}  // namespace

int64_t AgeInDays(long long mtime, long long now) {
  if (mtime >= now) return 0;
  return (now - mtime) / kDay;
}

NameFindings FindingsOfName(std::string_view name, bool in_zone_directory) {
  const NameClass name_class = ClassOfName(name, in_zone_directory);
  const ControlKind control = ControlKindOf(name);
  NameFindings may;
  may.unlisted = name_class == NameClass::kMail || name_class == NameClass::kOther;
  may.bad_name = name_class == NameClass::kBadName;
  may.empty =
      name_class == NameClass::kMail || KindOfItem(name, in_zone_directory) == ItemKind::kPacket;
  may.stale_lock = control == ControlKind::kBusy || control == ControlKind::kCall;
  return may;
}

namespace {

/// The finding of a file as `may` and `found` tell it, a listing aside:
/// the first kind it fits.
std::optional<HygieneKind> KindBesidesListing(const HygieneNotes& notes, const NameFindings& may,
                                              const FoundFile& found) {
  if (may.bad_name) return HygieneKind::kBadName;
  if (may.empty && found.size == 0 && notes.now - found.mtime > kDay) return HygieneKind::kEmpty;
  if (may.stale_lock && notes.busy_stale_hours > 0 &&
      notes.now - found.mtime > notes.busy_stale_hours * 60 * 60)
    return HygieneKind::kStaleLock;
  return std::nullopt;
}

bool UnsureLess(const HygieneNotes::Unsure& a, const HygieneNotes::Unsure& b) {
  return IdLess(a.id, b.id);
}

/// Looks up the candidates among the names of the directory at `dir`.
void NoteCandidatesIn(HygieneNotes& notes, const std::string& dir, const DirectoryNames& names,
                      bool in_zone_directory, Warnings& warnings) {
  std::optional<std::optional<FileId>> dir_id;  // looked up at its first candidate
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string_view name = names[i];
    const NameFindings may = FindingsOfName(name, in_zone_directory);
    if (!may.unlisted) continue;
    const std::string path = JoinPath(dir, name);
    int error = 0;
    std::optional<FoundFile> found = FindExact(path, SearchMask::kEverything, &error);
    // Gone since the listing: sent meanwhile.
    if (!found) {
      TellUnread(warnings, path, error);
      continue;
    }
    if (!found->is_regular) continue;
    if (!dir_id) dir_id = IdOf(dir);
    notes.unsure.push_back({{HygieneKind::kNotListed, path, found->mtime, found->size},
                            KindBesidesListing(notes, may, *found),
                            found->id,
                            *dir_id});
  }
}

}  // namespace

void NoteHygieneCandidates(HygieneNotes& notes, const Settings& settings,
                           const std::vector<ZoneAreaListing>& listings, Warnings& warnings) {
  for (size_t i = 0; i < listings.size() && i < settings.zone_areas.size(); ++i) {
    const ZoneAreaListing& listing = listings[i];
    if (!listing.found) continue;
    const std::string& path = settings.zone_areas[i].path;
    NoteCandidatesIn(notes, path, listing.names, true, warnings);
    for (const PointDirectoryListing& point : listing.point_directories)
      NoteCandidatesIn(notes, JoinPath(path, listing.names[point.at]), point.names, false,
                       warnings);
  }
  std::sort(notes.unsure.begin(), notes.unsure.end(), UnsureLess);
}

void NoteHygieneOfFile(HygieneNotes& notes, const std::string& path, std::string_view name,
                       bool in_zone_directory, const FoundFile& found) {
  const NameFindings may = FindingsOfName(name, in_zone_directory);
  if (!found.is_regular || !may.ForTheWalk()) return;
  if (std::optional<HygieneKind> kind = KindBesidesListing(notes, may, found))
    AddHygieneFinding(&notes.report, {*kind, path, found.mtime, found.size});
}

void NoteHygieneOfListedLine(HygieneNotes& notes, std::string_view path, const FoundFile* found,
                             ListedCount* count) {
  ++count->listed;
  if (found) ++count->there;
  // A wildcard's matches are not told apart here: its whole directory
  // counts as listed, and the line as naming what is there. Most paths
  // hold neither wildcard character anywhere.
  const bool wildcards =
      path.find('*') != std::string_view::npos || path.find('?') != std::string_view::npos;
  const size_t slash = wildcards ? path.rfind('/') : std::string_view::npos;
  const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (wildcards && last.find_first_of("*?") != std::string_view::npos) {
    const std::string folder = slash == std::string_view::npos ? "."
                               : slash == 0                    ? "/"
                                                               : std::string(path.substr(0, slash));
    if (std::optional<FileId> id = IdOf(folder)) notes.wildcard_directories.push_back(*id);
    return;
  }
  if (!found || notes.unsure.empty()) return;
  auto at = std::lower_bound(
      notes.unsure.begin(), notes.unsure.end(), found->id,
      [](const HygieneNotes::Unsure& file, const FileId& id) { return IdLess(file.id, id); });
  for (; at != notes.unsure.end() && at->id == found->id; ++at) at->listed = true;
}

void NoteHygieneOfFlowFile(HygieneNotes& notes, const std::string& path, long long mtime,
                           int64_t size, const ListedCount& count) {
  if (count.listed > 0 && count.there == 0)
    AddHygieneFinding(&notes.report, {HygieneKind::kAllGone, path, mtime, size});
}

HygieneReport FinishHygiene(HygieneNotes notes,
                            const std::vector<UnconfiguredZoneArea>& unconfigured) {
  std::vector<FileId>& wildcards = notes.wildcard_directories;
  std::sort(wildcards.begin(), wildcards.end(), IdLess);
  for (HygieneNotes::Unsure& file : notes.unsure) {
    const bool listed =
        file.listed || (file.directory && std::binary_search(wildcards.begin(), wildcards.end(),
                                                             *file.directory, IdLess));
    if (listed && !file.if_listed) continue;
    if (listed) file.finding.kind = *file.if_listed;
    AddHygieneFinding(&notes.report, std::move(file.finding));
  }
  for (const UnconfiguredZoneArea& area : unconfigured)
    AddHygieneFinding(&notes.report,
                      {HygieneKind::kUnconfigured, area.path, area.oldest, area.bytes});
  // Stable: findings alike in all three keep the walk's order.
  std::stable_sort(notes.report.findings.begin(), notes.report.findings.end(), Earlier);
  return std::move(notes.report);
}

}  // namespace quorvel
