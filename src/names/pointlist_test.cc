// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "base/address_set.h"
#include "names/list_scan.h"
#include "names/list_test_support.h"
#include "names/name_sources.h"
#include "support/fixture.h"
#include "support/memory_console.h"

namespace quorvel {
namespace {

using test::Column;
using test::OpenCounter;

// The standard pointlist layout: a Boss line per node, then its points.
const char kBossList[] =
    ";A Zone 2 pointlist\r\n"
    ",1,Orphan_Point,Nowhere,Orphan_Op,-Unpublished-,300\r\n"
    "Boss,2:241/10\r\n"
    ",1,Point_One_BBS,Essen,Anna_Alpha,-Unpublished-,300,MO\r\n"
    ",2,Point_Two,Essen,Bert_Beta,-Unpublished-,300,MO\r\n"
    "Hold,3,Point_Three,Essen,Carl_Gamma,-Unpublished-,300,MO\r\n"
    ",4,Point_Four,Essen,Dora_Delta,-Unpublished-,300,MO\r\n"
    ";S Boss,2:241/99\r\n"
    ",5,Point_Five,Essen,Edda_Epsilon,-Unpublished-,300,MO\r\n"
    "Boss,2:241/20@fidonet\r\n"
    ",1,Other_Point,Bochum,Emil_Zeta,-Unpublished-,300,MO\r\n"
    ",0,Node_Itself,Bochum,Node_Op,-Unpublished-,300,MO\r\n"
    ",x,Bad_Number,Bochum,Bad_Op,-Unpublished-,300,MO\r\n"
    ",2,Far_Too_Long,Bochum,An_Operator_Name_Far_Longer_Than_The_Column\r\n"
    ",1,Twice,Bochum,Second_Of_Two\r\n";

// The host layout: "Host" lines with net/node in their third field.
const char kHostList[] =
    "Host,Ruhr,241/30,Essen,Hans_Host,-Unpublished-,300\r\n"
    ",1,Thirty_One,Essen,Ida_Iota,-Unpublished-,300\r\n"
    ",2,Thirty_Two,Essen,Jan_Kappa,-Unpublished-,300\r\n";

struct PointCase {
  FidoAddress address;
  const char* field;  // null: not found
};

struct PointlistTest : testing::Test {
  std::string List(const std::string& name, const std::string& content) {
    test::WriteFile(dir.Path(name), content);
    return dir.Path(name);
  }

  // Runs every case through the plain search and through one run-wide
  // source, each starting with the cursor at the name column in red.
  void ExpectNames(const std::vector<PointCase>& cases, const LineReaderOpener& open = {}) {
    Warnings warnings = Warnings::Kept(console);
    std::vector<FidoAddress> held;
    for (const PointCase& c : cases) held.push_back(c.address);
    NameSources sources(settings, AddressSet(held), console, warnings, open);
    for (const PointCase& c : cases) {
      SCOPED_TRACE(AddressString(c.address));
      for (int run_wide = 0; run_wide < 2; ++run_wide) {
        StartRow();
        std::optional<std::string> name =
            run_wide ? PointlistName(sources, c.address)
                     : PointlistNameByScan(settings, console, c.address, open);
        ExpectStatusShown();
        if (c.field == nullptr) {
          EXPECT_FALSE(name.has_value()) << "run-wide " << run_wide;
        } else {
          EXPECT_EQ(name, Column(c.field)) << "run-wide " << run_wide;
        }
      }
    }
  }

  // A fresh row: 20 columns of address, then red for the name column.
  void StartRow() {
    console.LineEnd();
    console.Write("  2:241/10.1       |");
    console.SetColor(4);
    flushes_before = console.flushes;
  }

  void ExpectStatusShown() {
    EXPECT_EQ(console.Line(console.Row()), "  2:241/10.1       | searching in pointlist ...");
    EXPECT_EQ(console.ColorAt(console.Row(), 21), 4);
    EXPECT_EQ(console.ColorAt(console.Row(), 47), 4);
    EXPECT_EQ(console.Column(), 21);
    EXPECT_GT(console.flushes, flushes_before);
  }

  test::TempDir dir;
  Settings settings;
  MemoryConsole console;
  int flushes_before = 0;
};

TEST_F(PointlistTest, BossFormat) {
  settings.pointlists = {{2, List("POINTS2.TXT", kBossList)}};
  ExpectNames({
      {{2, 241, 10, 1}, "Anna_Alpha"},  // the fifth field: the operator
      {{2, 241, 10, 2}, "Bert_Beta"},
      {{2, 241, 10, 3}, nullptr},       // a Hold point line is no ","-line
      {{2, 241, 10, 4}, "Dora_Delta"},  // and the Hold line kept the host
      {{2, 241, 10, 5}, "Edda_Epsilon"},
      {{2, 241, 99, 5}, nullptr},                            // a comment is no Boss line
      {{2, 241, 20, 1}, "Emil_Zeta"},                        // the first of two lines
      {{2, 241, 20, 0}, nullptr},                            // point 0 never matches
      {{2, 241, 20, 2}, "An_Operator_Name_Far_Longer_Tha"},  // cut at 31
      {{2, 0, 0, 1}, nullptr},  // the line before any host belongs to none
      {{2, 241, 10, 6}, nullptr},
      {{1, 241, 10, 1}, nullptr},  // a list of zone 2 names no point of zone 1
  });
}

// The index keeps the names of the held points only; the point lines of a
// host that holds none are passed over.
TEST_F(PointlistTest, KeepsTheHeldPointsOnly) {
  settings.pointlists = {{2, List("POINTS2.TXT", kBossList)}, {2, List("POINTS.HST", kHostList)}};
  const AddressSet held({{2, 241, 10, 2}, {2, 241, 10, 0}, {2, 241, 30, 2}, {2, 241, 20, 0}});
  Warnings warnings = Warnings::Kept(console);
  NameSources sources(settings, held, console, warnings);
  const struct {
    FidoAddress address;
    const char* field;  // null: not found
  } cases[] = {
      {{2, 241, 10, 2}, "Bert_Beta"}, {{2, 241, 10, 1}, nullptr},  // listed, not held
      {{2, 241, 30, 2}, "Jan_Kappa"}, {{2, 241, 30, 1}, nullptr},
      {{2, 241, 20, 1}, nullptr},  // a node held without its points
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(AddressString(c.address));
    std::optional<std::string> name = PointlistName(sources, c.address);
    if (c.field == nullptr) {
      EXPECT_FALSE(name.has_value());
    } else {
      EXPECT_EQ(name, Column(c.field));
    }
  }
}

TEST_F(PointlistTest, HostFormatAndPrefix) {
  settings.pre_string = "* ";
  settings.pointlists = {{2, List("POINTS.HST", kHostList)}};
  Warnings warnings = Warnings::Kept(console);
  NameSources sources(settings, AddressSet({{2, 241, 30, 2}, {2, 241, 30, 3}}), console, warnings);
  EXPECT_EQ(PointlistName(sources, {2, 241, 30, 2}), "* Jan_Kappa                    ");
  EXPECT_EQ(PointlistNameByScan(settings, console, {2, 241, 30, 2}),
            "* Jan_Kappa                    ");
  EXPECT_FALSE(PointlistName(sources, {2, 241, 30, 3}).has_value());
}

TEST_F(PointlistTest, ControlsInANameBecomeQuestionMarks) {
  settings.pointlists = {
      {2, List("HOSTILE", "Boss,2:241/10\r\n,1,A,B,Evil\x1b]0;T\a\u009b2J\x7f\r\n")}};
  ExpectNames({{{2, 241, 10, 1}, "Evil?]0;T??2J?"}});
}

TEST_F(PointlistTest, NoPointlistConfigured) { ExpectNames({{{2, 241, 10, 1}, nullptr}}); }

TEST_F(PointlistTest, HostCarriesIntoTheNextListOfTheZone) {
  settings.pointlists = {{2, List("A", "Boss,2:241/10\r\n,1,A,B,First_List\r\n")},
                         {2, List("B", ",7,A,B,Carried\r\nBoss,2:241/11\r\n,1,A,B,Eleven\r\n")}};
  ExpectNames({
      {{2, 241, 10, 1}, "First_List"},
      {{2, 241, 10, 7}, "Carried"},
      {{2, 241, 11, 1}, "Eleven"},
  });
}

TEST_F(PointlistTest, FirstListOfTheZoneWins) {
  settings.pointlists = {
      {2, List("A", kHostList)},
      {2, List("B", "Host,x,241/30\r\n,1,A,B,Later_List\r\n,3,A,B,Only_Later\r\n")}};
  ExpectNames({
      {{2, 241, 30, 1}, "Ida_Iota"},
      {{2, 241, 30, 3}, "Only_Later"},
  });
}

TEST_F(PointlistTest, ListsOfOtherZonesAreSkipped) {
  // A point line of zone 1 must not name a zone-2 point, and the host of a
  // zone-1 list must not carry into the zone-2 list.
  settings.pointlists = {
      {1, List("Z1", "Boss,1:241/10\r\n,1,A,B,Zone_One\r\n")},
      {2, List("Z2", ",1,A,B,No_Host_Yet\r\nBoss,2:241/10\r\n,2,A,B,Zone_Two\r\n")}};
  ExpectNames({
      {{1, 241, 10, 1}, "Zone_One"},
      {{2, 241, 10, 1}, nullptr},
      {{2, 241, 10, 2}, "Zone_Two"},
  });
}

TEST_F(PointlistTest, UnreadableListEndsTheSearch) {
  // A list that cannot be opened or is empty ends every search there, before
  // its zone is looked at; the lists after it are never opened.
  struct Setup {
    const char* label;
    std::string path;
  } setups[] = {
      {"missing", dir.Path("NOSUCH.PNT")},
      {"empty path", ""},
      {"empty file", List("EMPTY", "")},
      {"end mark only", List("CTRLZ", "\x1a,1,A,B,Hidden\r\n")},
      {"directory", dir.Path()},
  };
  std::string good = List("GOOD", "Boss,2:241/10\r\n,1,A,B,Good_Name\r\n");
  for (const Setup& setup : setups) {
    SCOPED_TRACE(setup.label);
    OpenCounter counter;
    settings.pointlists = {{1, setup.path}, {2, good}};
    ExpectNames({{{2, 241, 10, 1}, nullptr}}, counter.opener());
    EXPECT_EQ(counter.opens.count(good), 0u);

    // After the right zone's list, the same list changes nothing.
    settings.pointlists = {{2, good}, {1, setup.path}, {2, List("LATER", kHostList)}};
    ExpectNames({{{2, 241, 10, 1}, "Good_Name"}, {{2, 241, 30, 1}, nullptr}});
  }
}

TEST_F(PointlistTest, EachListOpenedAtMostOnce) {
  settings.pointlists = {{1, List("Z1", "Boss,1:1/1\r\n,1,A,B,One\r\n")},
                         {2, List("Z2", kBossList)},
                         {3, List("Z3", "Boss,3:3/3\r\n,3,A,B,Three\r\n")},
                         {2, List("Z2B", kHostList)},
                         {4, List("Z4", "")},
                         {5, List("Z5", "Boss,5:5/5\r\n,5,A,B,Five\r\n")}};
  OpenCounter counter;
  Warnings warnings = Warnings::Kept(console);
  const AddressSet held(
      {{2, 241, 10, 1}, {2, 241, 30, 2}, {3, 3, 3, 3}, {1, 1, 1, 1}, {5, 5, 5, 5}, {7, 1, 1, 1}});
  NameSources sources(settings, held, console, warnings, counter.opener());
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(PointlistName(sources, {2, 241, 10, 1}), Column("Anna_Alpha"));
    EXPECT_EQ(PointlistName(sources, {2, 241, 30, 2}), Column("Jan_Kappa"));
    EXPECT_EQ(PointlistName(sources, {3, 3, 3, 3}), Column("Three"));
    EXPECT_EQ(PointlistName(sources, {1, 1, 1, 1}), Column("One"));
    EXPECT_FALSE(PointlistName(sources, {5, 5, 5, 5}).has_value());  // behind the empty list
    EXPECT_FALSE(PointlistName(sources, {7, 1, 1, 1}).has_value());  // no list of zone 7
  }
  for (const char* name : {"Z1", "Z2", "Z3", "Z2B", "Z4"}) {
    EXPECT_EQ(counter.opens[dir.Path(name)], 1) << name;
  }
  EXPECT_EQ(counter.opens.count(dir.Path("Z5")), 0u);
}

TEST_F(PointlistTest, OnlyTheListsUpToTheZoneAreOpened) {
  settings.pointlists = {{1, List("Z1", "Boss,1:1/1\r\n,1,A,B,One\r\n")},
                         {2, List("Z2", kBossList)}};
  OpenCounter counter;
  {
    Warnings warnings = Warnings::Kept(console);
    NameSources sources(settings, AddressSet({{1, 1, 1, 1}}), console, warnings, counter.opener());
    EXPECT_EQ(PointlistName(sources, {1, 1, 1, 1}), Column("One"));
  }
  EXPECT_EQ(counter.total(), 1);
  {
    Warnings warnings = Warnings::Kept(console);
    NameSources sources(settings, AddressSet({{1, 1, 1, 0}}), console, warnings, counter.opener());
  }
  EXPECT_EQ(counter.total(), 1);  // a run without points opens no list
}

}  // namespace
}  // namespace quorvel
