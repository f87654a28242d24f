// SPDX-License-Identifier: MIT
#include "outbound/hygiene.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

#include "outbound/flow_file.h"
#include "outbound/item_names.h"
#include "platform/file_id.h"
#include "platform/line_reader.h"

namespace quorvel {
namespace {

constexpr long long kDay = 24 * 60 * 60;

/// "Not there" for a file that a flow file lists (point 50's rule).
bool NotThere(int error) {
  return error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG || error == EINVAL;
}

struct FlowFile {
  std::string path;
  const FoundFile* entry = nullptr;
  size_t listed = 0;  // the files it lists
  size_t there = 0;   // of them, the ones that exist
};

bool Earlier(const HygieneFinding& a, const HygieneFinding& b) {
  if (a.kind != b.kind) return a.kind < b.kind;
  if (a.mtime != b.mtime) return a.mtime < b.mtime;
  return a.path < b.path;
}

}  // namespace

int64_t AgeInDays(long long mtime, long long now) {
  if (mtime >= now) return 0;
  return (now - mtime) / kDay;
}

void AddHygieneFinding(HygieneReport* report, HygieneFinding finding) {
  ++report->counts[static_cast<size_t>(finding.kind)];
  const auto at =
      std::upper_bound(report->findings.begin(), report->findings.end(), finding, Earlier);
  report->findings.insert(at, std::move(finding));
}

HygieneReport FindHygiene(const std::vector<HygieneDirectory>& dirs, long long now,
                          int64_t busy_stale_hours) {
  HygieneReport report;
  // First every flow file: what it lists counts wherever the file lies.
  std::vector<FlowFile> flow_files;
  std::set<std::pair<uint64_t, uint64_t>> listed;
  std::set<std::pair<uint64_t, uint64_t>> wildcard_dirs;
  for (const HygieneDirectory& dir : dirs)
    for (const FoundFile& entry : dir.entries) {
      if (!entry.is_regular || KindOfItem(entry.name, dir.zone_directory) != ItemKind::kFlowFile)
        continue;
      FlowFile flow{JoinPath(dir.path, entry.name), &entry, 0, 0};
      LineReader reader;
      const OpenResult opened = reader.Open(flow.path);
      if (!opened.ok()) {
        // Sent and removed since the listing: nothing to tell.
        if (!NotThere(opened.error)) report.failures.push_back({"read", flow.path, opened.error});
        continue;
      }
      std::string line;
      while (reader.ReadLine(&line)) {
        const std::optional<std::string_view> path = ListedPath(line);
        if (!path) continue;
        ++flow.listed;
        // A wildcard's matches are not told apart here: its whole directory
        // counts as listed, and the line as naming what is there.
        const size_t slash = path->rfind('/');
        const std::string_view last =
            slash == std::string_view::npos ? *path : path->substr(slash + 1);
        if (last.find_first_of("*?") != std::string_view::npos) {
          const std::string folder = slash == std::string_view::npos ? "."
                                     : slash == 0                    ? "/"
                                                  : std::string(path->substr(0, slash));
          if (std::optional<FileId> id = IdOf(folder)) wildcard_dirs.emplace(id->device, id->inode);
          if (FindFirst(*path, SearchMask::kFilesAndDirectories)) ++flow.there;
          continue;
        }
        if (std::optional<FileId> id = IdOf(std::string(*path))) {
          ++flow.there;
          listed.emplace(id->device, id->inode);
        }
      }
      if (reader.error() != 0) {
        report.failures.push_back({"read", flow.path, reader.error()});
        continue;
      }
      flow_files.push_back(std::move(flow));
    }

  for (const HygieneDirectory& dir : dirs) {
    const std::optional<FileId> dir_id = IdOf(dir.path);
    const bool wildcard = dir_id && wildcard_dirs.count({dir_id->device, dir_id->inode}) != 0;
    for (const FoundFile& entry : dir.entries) {
      if (!entry.is_regular) continue;
      const std::string path = JoinPath(dir.path, entry.name);
      const NameClass name = ClassOfName(entry.name, dir.zone_directory);
      auto is_listed = [&] {
        if (wildcard) return true;
        std::optional<FileId> id = IdOf(path);
        return id && listed.count({id->device, id->inode}) != 0;
      };
      std::optional<HygieneKind> kind;
      if ((name == NameClass::kMail || name == NameClass::kOther) && !is_listed())
        kind = HygieneKind::kNotListed;
      else if (name == NameClass::kBadName)
        kind = HygieneKind::kBadName;
      else if (entry.size == 0 && now - entry.mtime > kDay &&
               (name == NameClass::kMail ||
                KindOfItem(entry.name, dir.zone_directory) == ItemKind::kPacket))
        kind = HygieneKind::kEmpty;
      else if (busy_stale_hours > 0 && now - entry.mtime > busy_stale_hours * 60 * 60 &&
               (ControlKindOf(entry.name) == ControlKind::kBusy ||
                ControlKindOf(entry.name) == ControlKind::kCall))
        kind = HygieneKind::kStaleLock;
      if (kind) AddHygieneFinding(&report, {*kind, path, entry.mtime, entry.size});
    }
  }

  // An empty flow file is a poll; one whose every listed file is gone
  // sends nothing.
  for (const FlowFile& flow : flow_files)
    if (flow.listed > 0 && flow.there == 0)
      AddHygieneFinding(&report,
                        {HygieneKind::kAllGone, flow.path, flow.entry->mtime, flow.entry->size});
  return report;
}

}  // namespace quorvel
