// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <span>

#include "base/address_set.h"
#include "names/list_scan.h"
#include "names/list_test_support.h"
#include "names/name_index.h"
#include "names/name_sources.h"
#include "support/fixture.h"
#include "support/memory_console.h"

namespace quorvel {
namespace {

using test::Column;
using test::OpenCounter;

// A small nodelist with every kind of line, CR LF line ends as distributed.
const char kNodelist[] =
    ";A Test nodelist for Friday, May 2, 2014 -- Day number 122\r\n"
    ";A\r\n"
    "Zone,2,Europe_Zone,Brussels,Zone_Coord,32-3-0,9600,CM\r\n"
    ",2,Zone_Node_Two,Sweden,Op_Two,-Unpublished-,300,CM\r\n"
    ";\r\n"
    "Region,24,Germany_Region,RC,Region_Coord,-Unpublished-,300,CM\r\n"
    ",100,Region_Independent,Berlin,Ind_Op,-Unpublished-,300,CM\r\n"
    ";\r\n"
    "Host,241,Ruhr_Net,Essen,Host_Op,-Unpublished-,300,CM\r\n"
    ",10,Ten_BBS,Essen,Ten_Op,49-201-0,9600,CM,XA\r\n"
    ";S a comment right after a node line\r\n"
    "\r\n"
    "Hub,100,Hub_Hundred,Essen,Hub_Op,-Unpublished-,300,CM\r\n"
    ",101,Plain_101,Essen,Op,-Unpublished-,300\r\n"
    "Pvt,102,Private_102,Essen,Op,-Unpublished-,300\r\n"
    "Hold,103,Held_103,Essen,Op,-Unpublished-,300\r\n"
    "Down,104,Down_104,Essen,Op,-Unpublished-,300\r\n"
    "Boss,105,Unknown_Keyword,Essen,Op\r\n"
    ",110,First_Entry,Essen,Op,-Unpublished-,300\r\n"
    ",110,Second_Entry,Essen,Op,-Unpublished-,300\r\n"
    ",111,A_Very_Long_System_Name_Running_Past_The_Column,Essen,Op\r\n"
    "Zone,3,Australia_Zone,Sydney,Zc3,-Unpublished-,300\r\n"
    ",5,Oz_Five,Sydney,Op,-Unpublished-,300\r\n"
    "Host,241,Oz_Net,Perth,Nc,-Unpublished-,300\r\n"
    ",10,Oz_Ten,Perth,Op,-Unpublished-,300\r\n"
    "\x1a"
    ",12,After_The_End,Perth,Op\r\n";

// One search and the answer expected for it. The field is the name as it stands on the list line,
// before prefix and padding.
struct NodeCase {
  FidoAddress address;
  const char* field;  // null: not found
};

const NodeCase kNodeCases[] = {
    {{2, 2, 0, 0}, "Europe_Zone"},  // Z:Z/0 from its Zone line
    {{2, 2, 2, 0}, "Zone_Node_Two"},
    {{2, 24, 0, 0}, "Germany_Region"},  // a region R/0
    {{2, 24, 100, 0}, "Region_Independent"},
    {{2, 241, 0, 0}, "Ruhr_Net"},  // a net's host from its Host line
    {{2, 241, 10, 0}, "Ten_BBS"},  // the comment after it changes nothing
    {{2, 241, 100, 0}, "Hub_Hundred"},
    {{2, 241, 101, 0}, "Plain_101"},  // not renamed by the Pvt line after it
    {{2, 241, 102, 0}, "Private_102"},
    {{2, 241, 103, 0}, "Held_103"},
    {{2, 241, 104, 0}, "Down_104"},  // the unknown keyword after it names nothing
    {{2, 241, 105, 0}, nullptr},
    {{2, 241, 110, 0}, "Second_Entry"},  // the last of two lines
    {{3, 3, 0, 0}, "Australia_Zone"},
    {{3, 241, 111, 0}, nullptr},  // old net and node after a Zone line
    {{3, 3, 5, 0}, "Oz_Five"},
    {{3, 241, 0, 0}, "Oz_Net"},
    {{3, 241, 10, 0}, "Oz_Ten"},
    {{3, 241, 12, 0}, nullptr},  // behind the end-of-file mark
    {{2, 241, 10, 1}, nullptr},  // a point: the nodelist serves nodes only
    {{0, 0, 0, 0}, nullptr},     // before the first Zone line
    {{1, 241, 10, 0}, nullptr},
};

/// The addresses of the cases, as an outbound that holds them all.
AddressSet AddressesOf(std::span<const NodeCase> cases) {
  std::vector<FidoAddress> addresses;
  for (const NodeCase& c : cases) addresses.push_back(c.address);
  return AddressSet(addresses);
}

// Each test gets a fresh fixture, so a test may change the settings or write further lists without
// touching its neighbours. The sources are made in the tests rather than here, because the prefix
// and the path have to be final before the first search builds the index.
struct NodelistTest : testing::Test {
  NodelistTest() {
    test::WriteFile(dir.Path("NODELIST.122"), kNodelist);
    settings.nodelist = dir.Path("NODELIST.122");
  }
  test::TempDir dir;
  Settings settings;
  MemoryConsole console;
};

TEST_F(NodelistTest, NamesEachSystemFromItsOwnLine) {
  Warnings warnings = Warnings::Kept(console);
  NameSources sources(settings, AddressesOf(kNodeCases), console, warnings);
  for (const NodeCase& c : kNodeCases) {
    SCOPED_TRACE(AddressString(c.address));
    std::optional<std::string> scanned = NodelistNameByScan(settings, c.address);
    std::optional<std::string> indexed = NodelistName(sources, c.address);
    if (c.field == nullptr) {
      EXPECT_FALSE(scanned.has_value());
      EXPECT_FALSE(indexed.has_value());
    } else {
      EXPECT_EQ(scanned, Column(c.field));
      EXPECT_EQ(indexed, Column(c.field));
    }
  }
  EXPECT_EQ(console.Text(), "");  // the nodelist search writes nothing
}

// The index keeps the names of the held nodes only: a system the list
// names but the outbound does not hold is not found, and takes no room.
TEST_F(NodelistTest, KeepsTheHeldNodesOnly) {
  const AddressSet held({{2, 2, 0, 0},     // the zone coordinator
                         {2, 24, 100, 0},  // a node below a region line
                         {2, 241, 110, 0},
                         {3, 241, 10, 0},
                         {3, 241, 12, 0},    // behind the end-of-file mark
                         {2, 241, 10, 1}});  // a point of a node not held
  Warnings warnings = Warnings::Kept(console);
  NameSources sources(settings, held, console, warnings);
  for (const NodeCase& c : kNodeCases) {
    SCOPED_TRACE(AddressString(c.address));
    std::optional<std::string> indexed = NodelistName(sources, c.address);
    if (held.Contains(c.address) && c.field != nullptr) {
      EXPECT_EQ(indexed, Column(c.field));
    } else {
      EXPECT_FALSE(indexed.has_value());
    }
  }
  ASSERT_NE(sources.nodelist_index(), nullptr);
  EXPECT_EQ(sources.nodelist_index()->names.size(), 4u);
}

TEST_F(NodelistTest, LongNameIsCutBehindThePrefix) {
  settings.pre_string = "[NL] ";
  Warnings warnings = Warnings::Kept(console);
  NameSources sources(settings, AddressSet({{2, 241, 111, 0}, {2, 241, 10, 0}}), console, warnings);
  const FidoAddress address{2, 241, 111, 0};
  EXPECT_EQ(NodelistNameByScan(settings, address), "[NL] A_Very_Long_System_Name_Ru");
  EXPECT_EQ(NodelistName(sources, address), "[NL] A_Very_Long_System_Name_Ru");
  EXPECT_EQ(NodelistName(sources, {2, 241, 10, 0}), "[NL] Ten_BBS                   ");
}

TEST_F(NodelistTest, ControlsInANameBecomeQuestionMarks) {
  test::WriteFile(dir.Path("HOSTILE"),
                  "Zone,2,Z,Town,Op,-Unpublished-,300\r\n"
                  ",1,Evil\x1b]0;TITLE\a\x1b[2J,Town,Op,-Unpublished-,300\r\n"
                  ",2,C1\u009b2J\u009dx\u009c,Town,Op,-Unpublished-,300\r\n"
                  // The C1 pair across the end of what the column keeps.
                  ",3,1234567890123456789012345678\u009bx,Town,Op\r\n");
  settings.nodelist = dir.Path("HOSTILE");
  settings.pre_string = "* ";
  Warnings warnings = Warnings::Kept(console);
  NameSources sources(settings, AddressSet({{2, 2, 1, 0}, {2, 2, 2, 0}, {2, 2, 3, 0}}), console,
                      warnings);
  const struct {
    FidoAddress address;
    std::string name;
  } cases[] = {
      {{2, 2, 1, 0}, "* Evil?]0;TITLE??[2J           "},
      {{2, 2, 2, 0}, "* C1?2J?x?                     "},
      {{2, 2, 3, 0}, "* 1234567890123456789012345678?"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NodelistName(sources, c.address), c.name);
    EXPECT_EQ(NodelistNameByScan(settings, c.address), c.name);
  }
}

TEST_F(NodelistTest, LineEndsOfEveryKind) {
  // LF alone (as the real list is stored) and CR alone end lines as well.
  test::WriteFile(dir.Path("lf"), "Zone,2,Z,\nHost,241,Lf_Net\n,10,Lf_Ten\r,11,Cr_Eleven\n");
  settings.nodelist = dir.Path("lf");
  Warnings warnings = Warnings::Kept(console);
  NameSources sources(settings, AddressSet({{2, 241, 0, 0}, {2, 241, 10, 0}, {2, 241, 11, 0}}),
                      console, warnings);
  EXPECT_EQ(NodelistName(sources, {2, 241, 0, 0}), Column("Lf_Net"));
  EXPECT_EQ(NodelistName(sources, {2, 241, 10, 0}), Column("Lf_Ten"));
  EXPECT_EQ(NodelistName(sources, {2, 241, 11, 0}), Column("Cr_Eleven"));
}

TEST_F(NodelistTest, OpenedOnceForManySearches) {
  OpenCounter counter;
  Warnings warnings = Warnings::Kept(console);
  NameSources sources(settings, AddressesOf(kNodeCases), console, warnings, counter.opener());
  for (int round = 0; round < 3; ++round) {
    for (const NodeCase& c : kNodeCases) NodelistName(sources, c.address);
  }
  EXPECT_EQ(counter.total(), 1);
}

TEST_F(NodelistTest, NeverOpenedWhenNoNodeIsAsked) {
  OpenCounter counter;
  {
    Warnings warnings = Warnings::Kept(console);
    NameSources sources(settings, AddressSet({{2, 241, 10, 1}}), console, warnings,
                        counter.opener());
    // A point is never looked up in the nodelist, not even to build the index.
    EXPECT_FALSE(NodelistName(sources, {2, 241, 10, 1}).has_value());
  }
  EXPECT_EQ(counter.total(), 0);
}

TEST_F(NodelistTest, NoNodelistConfiguredOpensNothing) {
  settings.nodelist.clear();
  OpenCounter counter;
  Warnings warnings = Warnings::Kept(console);
  NameSources sources(settings, AddressSet({{2, 241, 10, 0}}), console, warnings, counter.opener());
  EXPECT_FALSE(NodelistName(sources, {2, 241, 10, 0}).has_value());
  EXPECT_FALSE(NodelistNameByScan(settings, {2, 241, 10, 0}, counter.opener()).has_value());
  EXPECT_EQ(counter.total(), 0);
}

TEST_F(NodelistTest, MissingNodelistIsTriedOnce) {
  settings.nodelist = dir.Path("NODELIST.999");
  OpenCounter counter;
  Warnings warnings = Warnings::Kept(console);
  NameSources sources(settings, AddressSet({{2, 241, 10, 0}, {2, 241, 0, 0}}), console, warnings,
                      counter.opener());
  EXPECT_FALSE(NodelistName(sources, {2, 241, 10, 0}).has_value());
  EXPECT_FALSE(NodelistName(sources, {2, 241, 0, 0}).has_value());
  EXPECT_EQ(counter.total(), 1);
  EXPECT_FALSE(NodelistNameByScan(settings, {2, 241, 10, 0}).has_value());
}

TEST_F(NodelistTest, DirectoryIsNoNodelist) {
  settings.nodelist = dir.Path();
  Warnings warnings = Warnings::Kept(console);
  NameSources sources(settings, AddressSet({{2, 241, 10, 0}}), console, warnings);
  EXPECT_FALSE(NodelistName(sources, {2, 241, 10, 0}).has_value());
}

// A second network's nodelist beside the plain one: the nodes of a zone
// with lists of its own are named from those lists only, in their order
// (the last line that names a node wins, as in one list), and every other
// node from the plain list; a zone's list starts in its zone and names
// nothing of another zone.
TEST_F(NodelistTest, AZoneWithItsOwnListsIsNamedFromThemOnly) {
  test::WriteFile(dir.Path("fsxnet.txt"),
                  "Zone,21,fsxNet_Zone,NZ,Zc,-Unpublished-,300\r\n"
                  "Host,1,fsxNet_Admin,NZ,Nc,-Unpublished-,300\r\n"
                  ",100,Fsx_Hundred,NZ,Op,-Unpublished-,300\r\n"
                  ",101,Fsx_First,NZ,Op,-Unpublished-,300\r\n"
                  // Another zone's lines in that list name nothing.
                  "Zone,2,Not_Here,Brussels,Zc,-Unpublished-,300\r\n"
                  "Host,241,Not_Here_Either,Essen,Nc,-Unpublished-,300\r\n");
  // A net segment without a Zone line: its lines stand in the list's zone.
  test::WriteFile(dir.Path("fsxnet-segment.txt"),
                  "Host,3,Fsx_Net_Three,NZ,Nc,-Unpublished-,300\r\n"
                  ",7,Fsx_Seven,NZ,Op,-Unpublished-,300\r\n"
                  "Host,1,Fsx_Net_One_Again,NZ,Nc,-Unpublished-,300\r\n"
                  ",101,Fsx_Later,NZ,Op,-Unpublished-,300\r\n");
  // Zone 3 in the plain list, zone 21 only in the plain list as well.
  test::WriteFile(dir.Path("plain-too.txt"), std::string(kNodelist).substr(0, 1000) +
                                                 "Zone,21,Plain_21,NZ,Zc,-Unpublished-,300\r\n"
                                                 ",100,Plain_Hundred,NZ,Op\r\n");
  settings.nodelist = dir.Path("plain-too.txt");
  settings.zone_nodelists = {{21, dir.Path("fsxnet.txt")},
                             {39, dir.Path("no-such-amiganet.txt")},
                             {21, dir.Path("fsxnet-segment.txt")}};
  const NodeCase cases[] = {
      {{21, 21, 0, 0}, "fsxNet_Zone"},
      {{21, 1, 0, 0}, "Fsx_Net_One_Again"},  // the later list's line
      {{21, 1, 100, 0}, "Fsx_Hundred"},      // never the plain list's
      {{21, 1, 101, 0}, "Fsx_Later"},
      {{21, 3, 7, 0}, "Fsx_Seven"},
      {{21, 3, 0, 0}, "Fsx_Net_Three"},
      {{2, 241, 10, 0}, "Ten_BBS"},  // zone 2 from the plain list
      {{2, 241, 0, 0}, "Ruhr_Net"},
      {{39, 1, 1, 0}, nullptr},  // its own list is missing: no plain name
      {{21, 1, 100, 1}, nullptr},
  };
  OpenCounter counter;
  Warnings warnings = Warnings::Kept(console);
  NameSources sources(settings, AddressesOf(cases), console, warnings, counter.opener());
  for (const NodeCase& c : cases) {
    SCOPED_TRACE(AddressString(c.address));
    std::optional<std::string> scanned = NodelistNameByScan(settings, c.address);
    std::optional<std::string> indexed = NodelistName(sources, c.address);
    if (c.field == nullptr) {
      EXPECT_FALSE(scanned.has_value());
      EXPECT_FALSE(indexed.has_value());
    } else {
      EXPECT_EQ(scanned, Column(c.field));
      EXPECT_EQ(indexed, Column(c.field));
    }
  }
  // Each list is read once for the run.
  EXPECT_EQ(counter.opens, (std::map<std::string, int>{{dir.Path("fsxnet.txt"), 1},
                                                       {dir.Path("fsxnet-segment.txt"), 1},
                                                       {dir.Path("no-such-amiganet.txt"), 1},
                                                       {dir.Path("plain-too.txt"), 1}}));
}

// The distributed nodelist of day 122, 2014; the expected names were read
// off its lines by hand.
TEST(RealNodelistTest, NamesReadOffTheList) {
  Settings settings;
  settings.nodelist = test::TestData("nodelist.122");
  struct Case {
    FidoAddress address;
    const char* field;
  } cases[] = {
      {{2, 2, 0, 0}, "Eur_(122)"},  // Zone,2
      {{2, 2, 2, 0}, "Fidonews_Editor"},
      {{2, 20, 0, 0}, "Sweden"},  // Region,20
      {{2, 20, 228, 0}, "HAM-BOX"},
      {{2, 201, 0, 0}, "Capital_Net"},           // Host,201
      {{2, 201, 111, 0}, "Capital_City"},        // not renamed by the Pvt lines after it
      {{2, 201, 148, 0}, "www.fidoreader.com"},  // Pvt,148
      {{2, 203, 2, 0}, "West_Net_IP"},           // Hold,2 after ;EX comments
      {{2, 203, 6, 0}, "Umlaut_experiment"},
      {{2, 248, 2004, 0}, "Happy_Arts_BBS_1-2"},             // Down,2004
      {{2, 246, 2000, 0}, "binkd.kleinmann-haigerloch.de"},  // Hub,2000
      {{1, 1, 0, 0}, "North_America"},                       // Zone,1
      {{1, 1, 1, 0}, "FidoNews_Editor"},
      {{3, 3, 0, 0}, "Australia_NZ_PNG"},
      {{4, 4, 0, 0}, "America_Latina"},
      {{2, 201, 1, 0}, nullptr},
      {{2, 2, 1, 0}, nullptr},
      {{2, 9999, 1, 0}, nullptr},
      {{5, 5, 0, 0}, nullptr},
      {{2, 201, 148, 1}, nullptr},
  };
  std::vector<FidoAddress> held;
  for (const auto& c : cases) held.push_back(c.address);
  MemoryConsole console;
  Warnings warnings = Warnings::Kept(console);
  NameSources sources(settings, AddressSet(held), console, warnings);
  for (const auto& c : cases) {
    std::optional<std::string> name = NodelistName(sources, c.address);
    SCOPED_TRACE(AddressString(c.address));
    if (c.field == nullptr) {
      EXPECT_FALSE(name.has_value());
    } else {
      EXPECT_EQ(name, Column(c.field));
    }
  }
}

TEST(RealNodelistTest, PrefixCutsALongName) {
  Settings settings;
  settings.nodelist = test::TestData("nodelist.122");
  settings.pre_string = "=> ";
  MemoryConsole console;
  Warnings warnings = Warnings::Kept(console);
  NameSources sources(settings, AddressSet({{2, 246, 2000, 0}}), console, warnings);
  EXPECT_EQ(NodelistName(sources, {2, 246, 2000, 0}), "=> binkd.kleinmann-haigerloch.d");
  EXPECT_EQ(NodelistNameByScan(settings, {2, 246, 2000, 0}), "=> binkd.kleinmann-haigerloch.d");
}

}  // namespace
}  // namespace quorvel
