// SPDX-License-Identifier: MIT
// --hygiene: what in the configured outbound will never be sent or confuses
// the mailer, found without changing anything. Flow files are read, never
// waited for; nothing in the outbound is written, renamed or removed.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "outbound/hygiene_names.h"
#include "platform/dir_search.h"

namespace quorvel {

/// One zone or point directory as it was listed: its regular files and
/// directories with their sizes and times.
struct HygieneDirectory {
  std::string path;
  bool zone_directory = true;  // false: a point directory
  std::vector<FoundFile> entries;
};

struct HygieneFinding {
  HygieneKind kind = HygieneKind::kNotListed;
  std::string path;
  long long mtime = 0;  // Unix seconds
  int64_t size = 0;
  friend bool operator==(const HygieneFinding&, const HygieneFinding&) = default;
};

/// A file or directory that could not be read or listed.
struct HygieneFailure {
  std::string verb;  // "read", "list"
  std::string path;
  int error = 0;
  friend bool operator==(const HygieneFailure&, const HygieneFailure&) = default;
};

struct HygieneReport {
  /// In the kinds' order, then oldest first, then by path.
  std::vector<HygieneFinding> findings;
  std::vector<HygieneFailure> failures;
  std::array<int, kHygieneKinds> counts{};
};

/// The findings of `dirs` (every zone and point directory of the configured
/// outbound) at `now`: a lock is stale after `busy_stale_hours` (0 or less:
/// never). Every flow file among them is read to learn what it lists (by
/// device and inode, so that any spelling of a path counts); a flow file
/// that cannot be opened or read is a failure.
HygieneReport FindHygiene(const std::vector<HygieneDirectory>& dirs, long long now,
                          int64_t busy_stale_hours);

/// Adds `finding` to `report`, keeping the order and the counts.
void AddHygieneFinding(HygieneReport* report, HygieneFinding finding);

/// Whole days from `mtime` to `now`; 0 for a time ahead.
int64_t AgeInDays(long long mtime, long long now);

}  // namespace quorvel
