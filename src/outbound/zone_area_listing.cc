// SPDX-License-Identifier: MIT
#include "outbound/zone_area_listing.h"

#include <cerrno>
#include <optional>

#include "outbound/item_names.h"

namespace quorvel {

ZoneAreaListing ListZoneArea(const Settings& settings, size_t index) {
  ZoneAreaListing listing;
  const ZoneArea& area = settings.zone_areas.at(index);
  // A path that is not there is no failure; one that cannot be looked up
  // (a parent that may not be searched) is, when the walk reaches it.
  int error = 0;
  const std::optional<FoundFile> found =
      FindExact(area.path, SearchMask::kFilesAndDirectories, &error);
  if (!found) {
    listing.error = error;
    return listing;
  }
  listing.found = true;
  const std::optional<uint16_t> directory_zone = ZoneFromDirectoryName(found->name);
  listing.zone = directory_zone ? *directory_zone : area.zone.value_or(settings.mainzone);

  LookupDirectory zone;
  if (!zone.Open(area.path)) {
    listing.error = errno;
    return listing;
  }
  listing.error = zone.ListNames(&listing.names);
  // Each point directory is listed from its zone directory, which stays
  // open meanwhile; the point directory does not.
  for (size_t i = 0; i < listing.names.size(); ++i) {
    if (KindOfItem(listing.names[i], /*in_zone_directory=*/true) != ItemKind::kPointDirectory)
      continue;
    PointDirectoryListing& points = listing.point_directories.emplace_back();
    points.at = i;
    LookupDirectory directory;
    if (directory.OpenIn(zone, std::string(listing.names[i])))
      points.error = directory.ListNames(&points.names);
    else
      points.error = errno;
  }
  return listing;
}

std::vector<ZoneAreaListing> ListZoneAreas(const Settings& settings) {
  std::vector<ZoneAreaListing> listings;
  listings.reserve(settings.zone_areas.size());
  for (size_t i = 0; i < settings.zone_areas.size(); ++i)
    listings.push_back(ListZoneArea(settings, i));
  return listings;
}

namespace {

bool MakesAnEntry(ItemKind kind) {
  return kind == ItemKind::kFlowFile || kind == ItemKind::kPacket || kind == ItemKind::kRequest;
}

}  // namespace

AddressSet HeldAddresses(const std::vector<ZoneAreaListing>& listings) {
  std::vector<FidoAddress> held;
  for (const ZoneAreaListing& listing : listings) {
    for (size_t i = 0; i < listing.names.size(); ++i) {
      const std::string_view name = listing.names[i];
      if (MakesAnEntry(KindOfItem(name, /*in_zone_directory=*/true)))
        held.push_back({listing.zone, NameField(name, 0, 4), NameField(name, 4, 4), 0});
    }
    for (const PointDirectoryListing& points : listing.point_directories) {
      const std::string_view node = listing.names[points.at];
      for (size_t i = 0; i < points.names.size(); ++i) {
        const std::string_view name = points.names[i];
        if (MakesAnEntry(KindOfItem(name, /*in_zone_directory=*/false)))
          held.push_back(
              {listing.zone, NameField(node, 0, 4), NameField(node, 4, 4), NameField(name, 4, 4)});
      }
    }
  }
  return AddressSet(std::move(held));
}

}  // namespace quorvel
