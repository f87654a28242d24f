// SPDX-License-Identifier: MIT
#include "outbound/zone_area_listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "support/fixture.h"

namespace quorvel {
namespace {

using test::MakeDirs;
using test::TempDir;
using test::WriteFile;

std::vector<std::string> Names(const DirectoryNames& names) {
  std::vector<std::string> out;
  for (size_t i = 0; i < names.size(); ++i) out.emplace_back(names[i]);
  return out;
}

TEST(ZoneAreaListingTest, ListsTheZoneDirectoryAndEachPointDirectoryOnce) {
  TempDir dir;
  Settings settings;
  settings.mainzone = 2;
  settings.zone_areas.push_back({dir.Path("outbound.003"), "Zone 3"});
  WriteFile(dir.Path("outbound.003/00f1000a.out"), "p");
  WriteFile(dir.Path("outbound.003/00f1000a.pnt/00000001.flo"), "");
  WriteFile(dir.Path("outbound.003/00f1000a.pnt/00000001.bsy"), "");
  WriteFile(dir.Path("outbound.003/00f1000b.pnt"), "a plain file named like a point directory");
  MakeDirs(dir.Path("outbound.003/subdir"));  // not a point directory: not listed
  WriteFile(dir.Path("outbound.003/subdir/00000009.out"), "p");

  const ZoneAreaListing listing = ListZoneArea(settings, 0);
  EXPECT_TRUE(listing.found);
  EXPECT_EQ(listing.zone, 3);
  EXPECT_EQ(listing.error, 0);
  std::vector<std::string> names = Names(listing.names);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".", "..", "00f1000a.out", "00f1000a.pnt",
                                             "00f1000b.pnt", "subdir"}));
  ASSERT_EQ(listing.point_directories.size(), 2u);
  for (const PointDirectoryListing& points : listing.point_directories) {
    const std::string_view name = listing.names[points.at];
    SCOPED_TRACE(std::string(name));
    if (name == "00f1000a.pnt") {
      EXPECT_EQ(points.error, 0);
      std::vector<std::string> point_names = Names(points.names);
      std::sort(point_names.begin(), point_names.end());
      EXPECT_EQ(point_names, (std::vector<std::string>{".", "..", "00000001.bsy", "00000001.flo"}));
    } else {
      EXPECT_EQ(name, "00f1000b.pnt");
      EXPECT_EQ(points.error, ENOTDIR);  // kept for the walk, which tells nothing of it
      EXPECT_TRUE(points.names.empty());
    }
  }
  // The flow file and the packet make entries; the busy file does not.
  const AddressSet held = HeldAddresses({listing});
  EXPECT_EQ(held.size(), 2u);
  EXPECT_TRUE(held.Contains({3, 241, 10, 0}));
  EXPECT_TRUE(held.Contains({3, 241, 10, 1}));
}

TEST(ZoneAreaListingTest, WhatIsNotThereListsNothing) {
  TempDir dir;
  Settings settings;
  settings.zone_areas.push_back({dir.Path("missing"), "Missing"});
  settings.zone_areas.push_back({dir.Path("plain.005"), "A plain file"});
  WriteFile(dir.Path("plain.005"), "not a directory");
  const std::vector<ZoneAreaListing> listings = ListZoneAreas(settings);
  ASSERT_EQ(listings.size(), 2u);
  EXPECT_FALSE(listings[0].found);
  EXPECT_TRUE(listings[0].names.empty());
  EXPECT_TRUE(listings[1].found);
  EXPECT_EQ(listings[1].zone, 5);
  EXPECT_EQ(listings[1].error, ENOTDIR);
  EXPECT_TRUE(listings[1].names.empty());
  EXPECT_EQ(HeldAddresses(listings).size(), 0u);
}

}  // namespace
}  // namespace quorvel
