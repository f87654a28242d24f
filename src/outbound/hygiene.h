// SPDX-License-Identifier: MIT
// --hygiene: what in the configured outbound will never be sent or confuses
// the mailer, found without changing anything. The walk gathers it as it
// reads the outbound (HygieneNotes); the findings are told once every zone
// area is walked, since a flow file in one directory may list a file in
// any other.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "outbound/hygiene_names.h"
#include "outbound/unconfigured.h"
#include "outbound/zone_area_listing.h"
#include "platform/dir_search.h"
#include "platform/file_id.h"
#include "platform/warning.h"

namespace quorvel {

struct HygieneFinding {
  HygieneKind kind = HygieneKind::kNotListed;
  std::string path;
  long long mtime = 0;  // Unix seconds
  int64_t size = 0;
  friend bool operator==(const HygieneFinding&, const HygieneFinding&) = default;
};

struct HygieneReport {
  /// In the kinds' order, then oldest first, then by path.
  std::vector<HygieneFinding> findings;
  std::array<int, kHygieneKinds> counts{};
};

/// What the walk gathers for --hygiene across every zone area.
struct HygieneNotes {
  /// At `now` (Unix seconds) a lock is stale after `busy_stale_hours` (0 or
  /// less: never).
  HygieneNotes(long long now, int64_t busy_stale_hours)
      : now(now), busy_stale_hours(busy_stale_hours) {}

  long long now;
  int64_t busy_stale_hours;
  /// The findings that need nothing more, in the walk's order.
  HygieneReport report;

  /// A file whose finding depends on whether a flow file lists it: "not
  /// listed" when none does, else `if_listed` (when it has one).
  struct Unsure {
    HygieneFinding finding;
    std::optional<HygieneKind> if_listed;
    FileId id;
    std::optional<FileId> directory;
    bool listed = false;  // by device and inode: any spelling of a path counts
  };
  /// Found from the listing before the walk (NoteHygieneCandidates), by id:
  /// each file that a flow file lists is looked for among these few, and
  /// nothing is kept of the hundreds of thousands a hub's flow files list.
  std::vector<Unsure> unsure;
  /// The directories that a wildcard line names: all they hold counts as
  /// listed.
  std::vector<FileId> wildcard_directories;
};

/// The findings that a file's name alone leaves open to it (the rest
/// depends on its size, its age and the flow files).
struct NameFindings {
  bool unlisted = false;    // a bundle or any other file: when no flow file lists it
  bool bad_name = false;    // always
  bool empty = false;       // a bundle or packet: when empty and older than a day
  bool stale_lock = false;  // a busy or call file: when older than busy_stale_hours
  /// Whether the walk looks the file up for its finding: one that may be
  /// unlisted is looked up from the listing, before the walk.
  bool ForTheWalk() const { return !unlisted && (bad_name || empty || stale_lock); }
};
NameFindings FindingsOfName(std::string_view name, bool in_zone_directory);

/// Looks up, before the walk, the files of `listings` (ListZoneAreas of
/// `settings`) whose finding depends on whether a flow file lists them, by
/// their paths; one that is there but cannot be looked up is told to
/// `warnings`.
void NoteHygieneCandidates(HygieneNotes& notes, const Settings& settings,
                           const std::vector<ZoneAreaListing>& listings, Warnings& warnings);

/// Notes a file that the walk looked up (its name ForTheWalk): `path`
/// (the name `name` in a zone directory or, without `in_zone_directory`, a
/// point directory) as `found` describes it.
void NoteHygieneOfFile(HygieneNotes& notes, const std::string& path, std::string_view name,
                       bool in_zone_directory, const FoundFile& found);

/// What one flow file's lines list, and how much of it is there.
struct ListedCount {
  size_t listed = 0;
  size_t there = 0;
};

/// Notes a flow file's line that lists `path`, looked up as `found`
/// (nullptr: not there); counts it in `count`.
void NoteHygieneOfListedLine(HygieneNotes& notes, std::string_view path, const FoundFile* found,
                             ListedCount* count);

/// Notes a flow file at `path` once all its lines are read: one whose
/// every listed file is gone sends nothing (one that lists nothing is a
/// poll).
void NoteHygieneOfFlowFile(HygieneNotes& notes, const std::string& path, long long mtime,
                           int64_t size, const ListedCount& count);

/// The findings, once the walk has read every zone area into `notes`,
/// with `unconfigured`, the zone directories beside them that no line
/// covers (FindUnconfiguredZoneAreas).
HygieneReport FinishHygiene(HygieneNotes notes,
                            const std::vector<UnconfiguredZoneArea>& unconfigured);

/// Whole days from `mtime` to `now`; 0 for a time ahead.
int64_t AgeInDays(long long mtime, long long now);

}  // namespace quorvel
