// SPDX-License-Identifier: MIT
#include "outbound/unconfigured.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "support/fixture.h"

namespace quorvel {
namespace {

using test::MakeDirs;
using test::TempDir;
using test::WriteFile;

TEST(Unconfigured, ZoneDirectoriesOfTheSameOutbound) {
  struct Case {
    const char* configured;
    const char* name;
    std::optional<uint16_t> zone;
  };
  const Case cases[] = {
      {"outb", "outb.005", 5},
      {"outb", "outb.1000", 4096},
      {"outb", "outb.0FA5", 4005},
      {"outb", "outb", std::nullopt},
      {"outb", "outb.xyz", std::nullopt},
      {"outb", "outb.05", std::nullopt},
      {"outb", "outbx.005", std::nullopt},
      {"outb.003", "outb", 2},
      {"outb.003", "outb.004", 4},
      {"outb.003", "outb.003", std::nullopt},
      {"outb.003", "outb.003.004", std::nullopt},
      {"my-outbound.002", "my-outbound.015", 21},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SiblingZone(c.configured, c.name, 2), c.zone) << c.configured << " " << c.name;
}

TEST(Unconfigured, FindsTheZoneDirectoriesBesideThatNoLineCoversAndThatHoldItems) {
  TempDir dir;
  const std::string spool = dir.Path("spool");
  const time_t old = test::NoonDaysBefore(40);
  WriteFile(spool + "/outb/00f1000a.out", "configured", old);
  WriteFile(spool + "/outb.003/00010001.out", "configured too", old);
  WriteFile(spool + "/outb.005/00010002.cut", "forty days old", old);
  WriteFile(spool + "/outb.005/00010002.flo", "/nowhere/not-read\n", old + 86400);
  WriteFile(spool + "/outb.005/readme.txt", "no item", old);
  WriteFile(spool + "/outb.0fa5/00010003.pnt/00000001.hut", "a point's", old);
  MakeDirs(spool + "/outb.010");  // holds no item
  WriteFile(spool + "/outb.xyz/00010002.cut", "no zone directory", old);
  WriteFile(spool + "/other.005/00010002.cut", "another outbound", old);
  Settings settings;
  settings.mainzone = 2;
  settings.zone_areas = {{spool + "/outb", "A"}, {spool + "//outb.003", "B"}};
  const UnconfiguredZoneAreas found = FindUnconfiguredZoneAreas(settings);
  std::ostringstream o;
  for (const UnconfiguredZoneArea& a : found.areas)
    o << a.path.substr(spool.size()) << " zone " << a.zone << " " << a.items << " items " << a.bytes
      << " bytes" << (a.oldest == old ? " old" : "") << "\n";
  EXPECT_EQ(o.str(),
            "/outb.005 zone 5 2 items 32 bytes old\n"
            "/outb.0fa5 zone 4005 1 items 9 bytes old\n");
  EXPECT_TRUE(found.unlisted.empty());
}

}  // namespace
}  // namespace quorvel
