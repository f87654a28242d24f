// SPDX-License-Identifier: MIT
#include "outbound/hygiene.h"

#include <algorithm>
#include <utility>

#include "outbound/item_names.h"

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

void NoteHygieneOfFile(HygieneNotes& notes, const std::string& path, std::string_view name,
                       bool in_zone_directory, const FoundFile& found,
                       const std::optional<FileId>& directory) {
  const NameFindings may = FindingsOfName(name, in_zone_directory);
  if (!found.is_regular || !may.any()) return;
  // Its finding when a flow file lists it, or when whether one does makes
  // no difference: the first kind it fits.
  std::optional<HygieneKind> kind;
  if (may.bad_name)
    kind = HygieneKind::kBadName;
  else if (may.empty && found.size == 0 && notes.now - found.mtime > kDay)
    kind = HygieneKind::kEmpty;
  else if (may.stale_lock && notes.busy_stale_hours > 0 &&
           notes.now - found.mtime > notes.busy_stale_hours * 60 * 60)
    kind = HygieneKind::kStaleLock;
  HygieneFinding finding{HygieneKind::kNotListed, path, found.mtime, found.size};
  if (may.unlisted) {
    notes.unsure.push_back({std::move(finding), kind, found.id, directory});
    return;
  }
  if (!kind) return;
  finding.kind = *kind;
  AddHygieneFinding(&notes.report, std::move(finding));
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
  if (found) notes.listed.push_back(found->id);
}

void NoteHygieneOfFlowFile(HygieneNotes& notes, const std::string& path, long long mtime,
                           int64_t size, const ListedCount& count) {
  if (count.listed > 0 && count.there == 0)
    AddHygieneFinding(&notes.report, {HygieneKind::kAllGone, path, mtime, size});
}

HygieneReport FinishHygiene(HygieneNotes notes,
                            const std::vector<UnconfiguredZoneArea>& unconfigured) {
  // The files whose finding waits for the listings are few beside what
  // flow files list: they are sorted by id, and each listed id is looked
  // up among them.
  std::vector<HygieneNotes::Unsure>& unsure = notes.unsure;
  std::sort(unsure.begin(), unsure.end(),
            [](const auto& a, const auto& b) { return IdLess(a.id, b.id); });
  std::vector<bool> listed(unsure.size(), false);
  for (const FileId& id : notes.listed) {
    auto at =
        std::lower_bound(unsure.begin(), unsure.end(), id,
                         [](const auto& file, const FileId& id) { return IdLess(file.id, id); });
    for (; at != unsure.end() && at->id == id; ++at) listed[at - unsure.begin()] = true;
  }
  std::vector<FileId>& wildcards = notes.wildcard_directories;
  std::sort(wildcards.begin(), wildcards.end(), IdLess);
  for (size_t i = 0; i < unsure.size(); ++i) {
    HygieneNotes::Unsure& file = unsure[i];
    if (file.directory &&
        std::binary_search(wildcards.begin(), wildcards.end(), *file.directory, IdLess))
      listed[i] = true;
    if (listed[i] && !file.if_listed) continue;
    if (listed[i]) file.finding.kind = *file.if_listed;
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
