// SPDX-License-Identifier: MIT
#include "outbound/scan.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "outbound/walk_test_support.h"
#include "outbound/zone_area_listing.h"
#include "platform/dir_search.h"
#include "platform/timing.h"
#include "support/counting_timing.h"
#include "support/fixture.h"
#include "support/memory_console.h"

namespace quorvel {
namespace {

using test::LocalTimeOf;
using test::MakeDirs;
using test::TempDir;
using test::Walk;
using test::WriteFile;

std::string Show(const FidoAddress& a) { return AddressString(a); }

std::vector<std::string> Addresses(const EntryTable& table) {
  std::vector<std::string> out;
  for (const OutboundEntry& e : table.entries) out.push_back(Show(e.address));
  return out;
}

TEST(ScanAddressTest, NamesGiveAddresses) {
  const struct {
    const char* zone_dir;  // relative path of the zone area
    uint16_t mainzone;
    const char* item;                                  // below the zone directory
    const char* address;                               // nullptr: no entry
    std::optional<uint16_t> area_zone = std::nullopt;  // "zone N" of the area's line
  } cases[] = {
      {"OUTBOUND.003", 1, "0000FFFF.OUT", "3:0/65535.0"},
      {"OUTBOUND", 2, "00F1000A.CUT", "2:241/10.0"},
      {"OUTBOUND", 2, "00F1000A.PNT/FFFF000C.REQ", "2:241/10.12"},
      {"OUTBOUND.G2A", 2, "00000001.OUT", "42:0/1.0"},
      {"OUTBOUND.1", 7, "00000001.OUT", "7:0/1.0"},
      {"outbound.1000", 2, "00000001.OUT", "4096:0/1.0"},
      {"my-outbound.002", 5, "00000001.OUT", "2:0/1.0"},
      {"OUTBOUND.XYZ", 2, "00000001.OUT", "0:0/1.0"},
      {"OUTBOUND.003/", 1, "00000002.OUT", "3:0/2.0"},  // the name is the last component
      {"outbound.003", 1, "00f1000a.pnt/0000000c.req", "3:241/10.12"},
      {"outbound", 2, "0000ffff.hut", "2:0/65535.0"},
      {"OUTBOUND", 2, "README", nullptr},
      {"OUTBOUND", 2, "ABC.OUT", nullptr},
      {"OUTBOUND", 2, "0000FFFF.OUTX", nullptr},
      {"OUTBOUND", 2, "00F1000A.PNT/0000FFFF.OUTX", nullptr},
      {"fsxnet", 2, "00010064.OUT", "21:1/100.0", 21},
      {"fsxnet", 2, "00010064.PNT/00000001.OUT", "21:1/100.1", 21},
      {"fsxnet.005", 2, "00000001.OUT", "5:0/1.0", 21},  // the extension holds
      {"fsxnet", 2, "00000001.OUT", "0:0/1.0", 0},
  };
  for (const auto& c : cases) {
    Walk w;
    w.settings.mainzone = c.mainzone;
    WriteFile(w.dir.Path(c.zone_dir) + "/" + c.item, "packet");
    const size_t area = w.AddArea(c.zone_dir);
    w.settings.zone_areas[area].zone = c.area_zone;
    ASSERT_TRUE(w.Scan(area).ok);
    std::vector<std::string> expected;
    if (c.address) expected.push_back(c.address);
    EXPECT_EQ(Addresses(w.table), expected) << c.zone_dir << " " << c.item;
    // The listing holds the address of every entry, and no other.
    const AddressSet held = HeldAddresses({ListZoneArea(w.settings, area)});
    EXPECT_EQ(held.size(), expected.size()) << c.zone_dir << " " << c.item;
    for (const OutboundEntry& e : w.table.entries)
      EXPECT_TRUE(held.Contains(e.address)) << c.zone_dir << " " << c.item;
  }
}

TEST(ScanZoneAreaTest, TheWalkWorksFromItsListing) {
  // What appears after the listing is seen by the next run; what went away
  // meanwhile has been sent and makes no entry.
  Walk w;
  w.settings.mainzone = 2;
  WriteFile(w.dir.Path("OUTBOUND/00F1000A.OUT"), "p");
  WriteFile(w.dir.Path("OUTBOUND/00F1000B.OUT"), "p");
  WriteFile(w.dir.Path("OUTBOUND/00F1000A.PNT/00000001.OUT"), "p");
  const size_t area = w.AddArea("OUTBOUND");
  const ZoneAreaListing listing = ListZoneArea(w.settings, area);
  WriteFile(w.dir.Path("OUTBOUND/00F1000C.OUT"), "p");
  WriteFile(w.dir.Path("OUTBOUND/00F1000A.PNT/00000002.OUT"), "p");
  ASSERT_EQ(unlink(w.dir.Path("OUTBOUND/00F1000B.OUT").c_str()), 0);
  ASSERT_TRUE(ScanZoneArea(w.scanner, area, listing).ok);
  std::vector<std::string> addresses = Addresses(w.table);
  std::sort(addresses.begin(), addresses.end());
  EXPECT_EQ(addresses, (std::vector<std::string>{"2:241/10.0", "2:241/10.1"}));
}

TEST(ScanZoneAreaTest, MissingDirectoryShowsNothing) {
  Walk w;
  size_t area = w.AddArea("NOSUCH", "Fido net");
  ASSERT_TRUE(w.Scan(area).ok);
  EXPECT_EQ(w.table.size(), 0u);
  EXPECT_EQ(w.console.moves, 0);
  EXPECT_EQ(w.console.Text(), "");
  EXPECT_EQ(w.console.color(), 7);
}

TEST(ScanZoneAreaTest, PlainFileIsFoundButListsNothing) {
  Walk w;
  WriteFile(w.dir.Path("OUTBOUND.005"), "not a directory");
  ASSERT_TRUE(w.Scan(w.AddArea("OUTBOUND.005")).ok);
  EXPECT_EQ(w.table.size(), 0u);
  EXPECT_EQ(w.scanner.notes.zone, std::optional<uint16_t>(5));
  EXPECT_EQ(w.console.moves, 4);  // the four turns of a found area, no listing
  EXPECT_EQ(w.console.color(), 15);
}

TEST(ScanZoneAreaTest, SameDirectoryTwiceCountsTwice) {
  Walk w;
  WriteFile(w.dir.Path("OUTBOUND/00000001.OUT"), std::string(10, 'p'));
  WriteFile(w.dir.Path("A.ZIP"), std::string(300, 'a'));
  WriteFile(w.dir.Path("OUTBOUND/00000002.FLO"), w.dir.Path("A.ZIP") + "\r\n");
  size_t first = w.AddArea("OUTBOUND");
  size_t second = w.AddArea("OUTBOUND");
  ASSERT_TRUE(w.Scan(first).ok);
  EXPECT_EQ(w.table.size(), 2u);
  EXPECT_EQ(w.totals.files, 2);
  EXPECT_EQ(w.totals.bytes, 300);
  ASSERT_TRUE(w.Scan(second).ok);
  EXPECT_EQ(w.table.size(), 2u);
  EXPECT_EQ(w.totals.files, 4);
  EXPECT_EQ(w.totals.bytes, 600);
}

TEST(ScanZoneAreaTest, PointEntriesStandWhereThePointDirectoryIsListed) {
  Walk w;
  w.settings.mainzone = 2;
  const std::string zone = w.dir.Path("OUTBOUND");
  const std::string points = zone + "/00F1000A.PNT";
  WriteFile(zone + "/00F1000A.OUT", "p");
  WriteFile(zone + "/00F1000A.REQ", "r");
  WriteFile(zone + "/00F1000A.FLO", "");
  WriteFile(zone + "/00F2000B.OUT", "p");
  WriteFile(points + "/00000001.OUT", "p");
  WriteFile(points + "/00000002.REQ", "r");
  ASSERT_TRUE(w.Scan(w.AddArea("OUTBOUND")).ok);

  // The listing order is the file system's own: build the expected table
  // from it. The empty flow file keeps its entry at 0:0/0.0.
  std::vector<std::string> expected;
  ListDirectory(zone, [&](std::string_view name) {
    if (name == "00F1000A.OUT" || name == "00F1000A.REQ") expected.push_back("2:241/10.0");
    if (name == "00F1000A.FLO") expected.push_back("0:0/0.0");
    if (name == "00F2000B.OUT") expected.push_back("2:242/11.0");
    if (name == "00F1000A.PNT")
      ListDirectory(points, [&](std::string_view point) {
        if (point == "00000001.OUT") expected.push_back("2:241/10.1");
        if (point == "00000002.REQ") expected.push_back("2:241/10.2");
      });
  });
  EXPECT_EQ(Addresses(w.table), expected);
  EXPECT_EQ(w.totals.files, 5);
  EXPECT_EQ(w.totals.bytes, 0);  // packets and requests add no bytes
}

TEST(ScanZoneAreaTest, OnlyPointDirectoriesAreEntered) {
  Walk w;
  const std::string zone = w.dir.Path("OUTBOUND.002");
  WriteFile(zone + "/SUBDIR/00000009.OUT", "p");                     // not a point directory
  WriteFile(zone + "/00000001.PNT/00000003.PNT/00000004.OUT", "p");  // nested: not entered
  WriteFile(zone + "/00000001.BSY", "");
  WriteFile(zone + "/README", "hello");
  WriteFile(zone + "/00000001.PNT/00000001.BSY", "");
  MakeDirs(zone + "/00000005.OUT");  // a directory named like a packet
  ASSERT_TRUE(w.Scan(w.AddArea("OUTBOUND.002")).ok);

  ASSERT_EQ(w.table.size(), 1u);
  const OutboundEntry& e = w.table.entries[0];
  EXPECT_EQ(Show(e.address), "2:0/5.0");
  EXPECT_EQ(e.files, 1);
  EXPECT_EQ(e.bytes, 0);
  EXPECT_EQ(w.totals.files, 1);
  // Four turns for the area, "." and ".." of the zone directory and of the
  // one point directory; none for the directories not entered, .BSY files
  // or README.
  EXPECT_EQ(w.console.moves, 8);
}

TEST(ScanZoneDirectoryTest, EveryEntryIsANodeOfTheGivenZone) {
  // Whatever the listing order, an entry after a point directory is the
  // node itself again: no point carries over from the point directory.
  Walk w;
  WriteFile(w.dir.Path("OUTBOUND/00F1000A.OUT"), "p");
  WriteFile(w.dir.Path("OUTBOUND/00F1000A.PNT/0000000C.OUT"), "p");
  WriteFile(w.dir.Path("OUTBOUND/00F1000A.REQ"), "r");
  w.AddArea("OUTBOUND");
  ASSERT_TRUE(
      ScanZoneDirectory(w.scanner, w.dir.Path("OUTBOUND"), 7, ListZoneArea(w.settings, 0)).ok);
  std::vector<std::string> addresses = Addresses(w.table);
  std::sort(addresses.begin(), addresses.end());
  EXPECT_EQ(addresses, (std::vector<std::string>{"7:241/10.0", "7:241/10.0", "7:241/10.12"}));
}

TEST(ScanZoneAreaTest, PointDirectoryIsListedUnderItsRealName) {
  Walk w;
  w.settings.mainzone = 2;
  WriteFile(w.dir.Path("outbound/00f1000a.pnt/0000000c.req"), "r");
  WriteFile(w.dir.Path("outbound/00f1000a.pnt/0000000d.req"), "r");
  ASSERT_TRUE(w.Scan(w.AddArea("outbound")).ok);
  ASSERT_EQ(w.table.size(), 2u);
  EXPECT_EQ(w.table.entries[0].files + w.table.entries[1].files, 2);
}

TEST(ScanZoneAreaTest, MarkTurnsInColumnOneAndEndsWhite) {
  Walk w;
  MakeDirs(w.dir.Path("OUTBOUND/00000001.PNT"));
  ASSERT_TRUE(w.Scan(w.AddArea("OUTBOUND")).ok);
  // Eight calls: the first writes nothing, then \ | / - \ | /.
  EXPECT_EQ(w.console.moves, 8);
  EXPECT_EQ(w.console.Text(), "/");
  EXPECT_EQ(w.console.Column(), 1);
  EXPECT_EQ(w.console.color(), 15);
}

TEST(SpinnerTest, FirstCallWritesNothingThenFourMarksInTurn) {
  MemoryConsole console;
  CountingTiming timing;
  Settings settings;
  RunTotals totals;
  EntryTable table;
  Warnings warnings = Warnings::Kept(console);
  Scanner scanner(settings, console, timing, totals, table, warnings);
  const char* const marks[] = {"", "\\", "|", "/", "-", "\\", "|", "/", "-", "\\"};
  for (const char* mark : marks) {
    Spinner(scanner);
    EXPECT_EQ(console.Line(1), mark);
    EXPECT_EQ(console.Column(), 1);
  }
  EXPECT_GE(console.flushes, 10);  // each mark is shown at once
}

TEST(SpinnerTest, MarkIsWrittenAtTheCursorAndTheCursorStepsBack) {
  MemoryConsole console;
  CountingTiming timing;
  Settings settings;
  RunTotals totals;
  EntryTable table;
  Warnings warnings = Warnings::Kept(console);
  Scanner scanner(settings, console, timing, totals, table, warnings);
  scanner.caches.spinner_phase = 2;
  console.Write("ab");
  Spinner(scanner);
  EXPECT_EQ(console.Line(1), "ab|");
  EXPECT_EQ(console.Column(), 3);
  Spinner(scanner);
  EXPECT_EQ(console.Line(1), "ab/");
}

TEST(AddSingleFileEntryTest, OneFileOfItsSizeDatedByItsTime) {
  const struct { size_t size; } cases[] = {{0}, {1}, {4321}};
  for (const auto& c : cases) {
    Walk w;
    const std::string path = w.dir.Path("00F1000A.OUT");
    WriteFile(path, std::string(c.size, 'x'), LocalTimeOf(1998, 1, 31));
    w.totals.bytes = 7;
    AddSingleFileEntry(w.scanner, Item{{2, 241, 10, 3}, path, "00F1000A.OUT"});
    ASSERT_EQ(w.table.size(), 1u);
    const OutboundEntry& e = w.table.entries[0];
    EXPECT_EQ(Show(e.address), "2:241/10.3");
    EXPECT_EQ(e.files, 1);
    EXPECT_EQ(e.bytes, static_cast<int64_t>(c.size));
    EXPECT_EQ(e.date.day, 31);
    EXPECT_EQ(e.date.month, 1);
    EXPECT_EQ(e.date.year, 1998);
    EXPECT_EQ(w.totals.files, 1);
    EXPECT_EQ(w.totals.bytes, 7);  // a packet adds no bytes to the run
    EXPECT_EQ(w.console.color(), 15);
  }
}

TEST(AddSingleFileEntryTest, VanishedItemMakesNothing) {
  Walk w;
  AddSingleFileEntry(w.scanner, Item{{2, 241, 10, 0}, w.dir.Path("00F1000A.OUT"), "00F1000A.OUT"});
  EXPECT_EQ(w.table.size(), 0u);
  EXPECT_EQ(w.totals.files, 0);
}

}  // namespace
}  // namespace quorvel
