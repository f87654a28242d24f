// SPDX-License-Identifier: MIT
// The zone areas as listed before the walk: each zone directory and the
// point directories in it listed once, so that a run knows every address
// its outbound holds before it names the first row, and the walk works
// from that listing rather than listing again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/address_set.h"
#include "config/settings.h"
#include "platform/dir_search.h"

namespace quorvel {

/// A point directory of a zone directory, as it was listed.
struct PointDirectoryListing {
  /// Where its name stands among the zone directory's names.
  size_t at = 0;
  DirectoryNames names;
  /// 0, or the errno of a listing that failed: of a directory that could
  /// not be listed (no names), or one whose listing failed part way (the
  /// names before the failure).
  int error = 0;
};

/// One zone area as it was listed.
struct ZoneAreaListing {
  /// Whether the area's path names a file or a directory at all.
  bool found = false;
  /// The zone of its items: the zone extension of the directory's name,
  /// else the area's own zone, else the main zone.
  uint16_t zone = 0;
  DirectoryNames names;
  /// As a point directory's; also when the area's path could not be
  /// looked up at all (not `found`, but something is there: EACCES).
  int error = 0;
  /// Its point directories, in the order of their names.
  std::vector<PointDirectoryListing> point_directories;
};

/// Lists zone area `index` of the settings. Nothing is shown or told: a
/// listing's failure is kept for the walk to tell when it reaches it.
ZoneAreaListing ListZoneArea(const Settings& settings, size_t index);

/// Lists every zone area, in configuration order.
std::vector<ZoneAreaListing> ListZoneAreas(const Settings& settings);

/// The addresses of the flow files, packets and requests that the
/// listings hold: every address a row can show.
AddressSet HeldAddresses(const std::vector<ZoneAreaListing>& listings);

}  // namespace quorvel
