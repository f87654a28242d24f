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

void SortIds(std::vector<FileId>* ids) {
  std::sort(ids->begin(), ids->end(), IdLess);
  ids->erase(std::unique(ids->begin(), ids->end()), ids->end());
}

bool Holds(const std::vector<FileId>& sorted, const FileId& id) {
  return std::binary_search(sorted.begin(), sorted.end(), id, IdLess);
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

void NoteHygieneOfFile(HygieneNotes& notes, const std::string& path, std::string_view name,
                       bool in_zone_directory, const FoundFile& found,
                       const std::optional<FileId>& directory) {
  if (!found.is_regular) return;
  const NameClass name_class = ClassOfName(name, in_zone_directory);
  // Its finding when a flow file lists it, or when whether one does makes
  // no difference.
  std::optional<HygieneKind> kind;
  if (name_class == NameClass::kBadName) {
    kind = HygieneKind::kBadName;
  } else if (found.size == 0 && notes.now - found.mtime > kDay &&
             (name_class == NameClass::kMail ||
              KindOfItem(name, in_zone_directory) == ItemKind::kPacket)) {
    kind = HygieneKind::kEmpty;
  } else if (notes.busy_stale_hours > 0 &&
             notes.now - found.mtime > notes.busy_stale_hours * 60 * 60) {
    const ControlKind control = ControlKindOf(name);
    if (control == ControlKind::kBusy || control == ControlKind::kCall)
      kind = HygieneKind::kStaleLock;
  }
  HygieneFinding finding{HygieneKind::kNotListed, path, found.mtime, found.size};
  if (name_class == NameClass::kMail || name_class == NameClass::kOther) {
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
  // counts as listed, and the line as naming what is there.
  const size_t slash = path.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (last.find_first_of("*?") != std::string_view::npos) {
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
  SortIds(&notes.listed);
  SortIds(&notes.wildcard_directories);
  for (HygieneNotes::Unsure& file : notes.unsure) {
    const bool listed = Holds(notes.listed, file.id) ||
                        (file.directory && Holds(notes.wildcard_directories, *file.directory));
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
