// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/address_set.h"
#include "log/log_writer.h"
#include "names/name_sources.h"
#include "platform/timing.h"
#include "report/address_name.h"
#include "report/box_line.h"
#include "report/frame.h"
#include "report/rows.h"
#include "report/table_test_support.h"
#include "support/counting_timing.h"
#include "support/fixture.h"
#include "support/memory_console.h"

namespace quorvel {
namespace {

using test::ColourSettings;
using test::CrLfLines;
using test::ReadFile;
using test::TempDir;
using test::Visible;

using test::Rep;

const std::string kNotFound = "- unknown -" + Rep(' ', 20);

const char kNodelist[] =
    ";S Test nodelist\r\n"
    "Zone,2,Europe,Somewhere,Zone_Coordinator,-Unpublished-,300,CM\r\n"
    "Host,241,Net_241,Town,Host_Sysop,-Unpublished-,300,CM\r\n"
    ",10,Some_BBS,Town,Node_Sysop,-Unpublished-,300,CM\r\n"
    ",11,Other_BBS,Town,Other_Sysop,-Unpublished-,300,CM\r\n";

const char kPointlist[] =
    ";S Test pointlist\r\n"
    "Host,Point_Host,241/10,Town,Host_Sysop,-Unpublished-,300,CM\r\n"
    ",1,Point_BBS,Town,Point_Sysop,-Unpublished-,300,CM\r\n";

// A row of one entry with the name sources of a temporary directory; the
// list files opened are recorded.
struct AddressNameTest : testing::Test {
  TempDir dir;
  MemoryConsole screen;
  CountingTiming timing;
  Settings settings = ColourSettings();
  std::string name = dir.Path("OUT");
  std::vector<std::string> opened;

  AddressNameTest() {
    settings.not_found = kNotFound;
    settings.pre_string = "NL: ";
    test::WriteFile(dir.Path("nodelist.122"), kNodelist);
    test::WriteFile(dir.Path("points.txt"), kPointlist);
    settings.nodelist = dir.Path("nodelist.122");
    settings.pointlists.push_back({2, dir.Path("points.txt")});
  }

  struct Row {
    RowResult result;
    std::string ascii;  // the row's line in the display files
    std::string ansi;
  };

  Row WriteRow(FidoAddress address) {
    ReportOutputs out(screen, settings, ParseOutputName(name));
    Warnings warnings = Warnings::Kept(screen);
    NameSources names(settings, AddressSet({address}), screen, warnings,
                      [this](const std::string& path, LineReader* reader) {
                        opened.push_back(path);
                        return reader->Open(path);
                      });
    Warnings log_warnings = Warnings::Kept(screen);
    LogContext log{settings, screen, LocalTime{}, false, log_warnings};
    OutboundEntry entry;
    entry.address = address;
    entry.date = {5, 3, 1999};
    entry.bytes = 100;
    entry.files = 1;
    EXPECT_TRUE(BeginReport(out, timing));
    Row row;
    row.result = WriteEntryRow(out, names, log, entry);
    EXPECT_TRUE(EndReport(out, RunTotals{}));
    std::vector<std::string> ascii = CrLfLines(ReadFile(name + ".ASC"));
    std::vector<std::string> ansi = CrLfLines(ReadFile(name + ".ANS"));
    if (ascii.size() > 5) row.ascii = ascii[5];
    if (ansi.size() > 5) row.ansi = Visible(ansi[5]);
    return row;
  }

  // The name column of the screen row and the colours of its cells.
  std::string ScreenName() const { return screen.Line(6).substr(20, 31); }
  void ExpectColours(int name_colour) const {
    for (int column = 1; column <= 79; ++column) {
      int expected = column >= 21 && column <= 51 ? name_colour : 15;
      EXPECT_EQ(screen.ColorAt(6, column), expected) << "column " << column;
    }
  }
};

TEST_F(AddressNameTest, TableNameComesFirstAndOpensNoList) {
  const std::string table_name = "Table name" + Rep(' ', 21);
  settings.name_table.push_back({{2, 241, 10, 0}, table_name});
  settings.name_table.push_back({{2, 241, 10, 1}, "Point name" + Rep(' ', 21)});
  for (FidoAddress address : {FidoAddress{2, 241, 10, 0}, FidoAddress{2, 241, 10, 1}}) {
    opened.clear();
    screen.Clear();
    Row row = WriteRow(address);
    EXPECT_EQ(row.result.source, NameSource::kTable);
    EXPECT_EQ(ScreenName(), row.result.name);
    EXPECT_EQ(row.ascii.substr(20, 31), row.result.name);
    EXPECT_EQ(row.ansi.substr(20, 31), row.result.name);
    EXPECT_EQ(opened, std::vector<std::string>{});
    // No status text of the pointlist search either.
    EXPECT_EQ(screen.Line(6).find("searching"), std::string::npos);
    ExpectColours(15);
  }
  EXPECT_EQ(ScreenName(), "Point name" + Rep(' ', 21));
}

TEST_F(AddressNameTest, NodeFromTheNodelistIsRed) {
  Row row = WriteRow({2, 241, 10, 0});
  const std::string listed = "NL: Some_BBS" + Rep(' ', 19);
  EXPECT_EQ(row.result.source, NameSource::kNodelist);
  EXPECT_EQ(row.result.name, listed);
  EXPECT_EQ(ScreenName(), listed);
  EXPECT_EQ(row.ascii.substr(20, 31), listed);
  EXPECT_EQ(row.ansi.substr(20, 31), listed);
  ExpectColours(4);
  EXPECT_EQ(screen.color(), 15);
}

TEST_F(AddressNameTest, PointFromThePointlistCoversTheStatusText) {
  Row row = WriteRow({2, 241, 10, 1});
  const std::string listed = "NL: Point_Sysop" + Rep(' ', 16);
  EXPECT_EQ(row.result.source, NameSource::kPointlist);
  EXPECT_EQ(ScreenName(), listed);
  EXPECT_EQ(screen.Line(6).substr(51, 1), "\xB3");
  EXPECT_EQ(row.ascii.substr(20, 31), listed);
  ExpectColours(4);
}

TEST_F(AddressNameTest, NameEntriesNameOnlyTheirOwnAddress) {
  // The node's entry does not name its point, the point's entry not its node.
  settings.nodelist.clear();
  settings.name_table.push_back({{2, 241, 10, 0}, "Node entry" + Rep(' ', 21)});
  settings.name_table.push_back({{2, 241, 11, 5}, "Point entry" + Rep(' ', 20)});
  for (FidoAddress address : {FidoAddress{2, 241, 10, 9}, FidoAddress{2, 241, 11, 0}}) {
    screen.Clear();
    Row row = WriteRow(address);
    EXPECT_EQ(row.result.source, NameSource::kNone);
    EXPECT_EQ(ScreenName(), kNotFound);
    EXPECT_EQ(row.ascii.substr(20, 31), kNotFound);
    ExpectColours(15);
  }
}

TEST_F(AddressNameTest, PointWithoutListShowsNotFoundOverTheStatusText) {
  // Zone 3 has no pointlist; the nodelist holds 3:241/10 but is not asked.
  settings.pointlists.clear();
  std::string nodelist3 = std::string(kNodelist) +
                          "Zone,3,Asia,There,Coord,-Unpublished-,300,CM\r\n"
                          "Host,241,Net,T,S,-Unpublished-,300,CM\r\n"
                          ",10,Zone3_BBS,T,S,-Unpublished-,300,CM\r\n";
  test::WriteFile(settings.nodelist, nodelist3);
  Row row = WriteRow({3, 241, 10, 4});
  EXPECT_EQ(row.result.source, NameSource::kNone);
  EXPECT_EQ(ScreenName(), kNotFound);
  EXPECT_EQ(screen.Line(6).find("searching"), std::string::npos);
  EXPECT_EQ(row.ascii.substr(20, 31), kNotFound);
  EXPECT_EQ(opened, std::vector<std::string>{});
  ExpectColours(15);
}

TEST_F(AddressNameTest, TableRowWithoutNameLeavesTheColumnsInPlace) {
  // A name line that stopped before its text: the row still has its 31
  // columns, filled by the nodelist here.
  settings.name_table.push_back({{2, 241, 10, 0}, ""});
  Row row = WriteRow({2, 241, 10, 0});
  EXPECT_EQ(ScreenName(), "NL: Some_BBS" + Rep(' ', 19));
  EXPECT_EQ(screen.Line(6).substr(51, 1), "\xB3");
  EXPECT_EQ(row.ascii.substr(51, 1), "\xB3");
  EXPECT_EQ(row.ascii.size(), 79u);
}

TEST_F(AddressNameTest, NotFoundJoinsTheRowAndTheScreenAtOnce) {
  // Called on its own, the name column goes into the row's line, which the
  // display files get whole, and onto the screen at once.
  ReportOutputs out(screen, settings, ParseOutputName(name));
  Warnings warnings = Warnings::Kept(screen);
  OutboundEntry entry;
  entry.address = {2, 241, 99, 0};
  NameSources names(settings, AddressSet({entry.address}), screen, warnings);
  ASSERT_TRUE(BeginReport(out, timing));
  BoxLine row;
  row.Add(SpanRole::kFrame, "\xB3 2:241/99.0        ");
  row.WriteScreen(screen);
  RowResult result = WriteAddressName(out, names, entry, row);
  screen.LineEnd();
  ASSERT_TRUE(EndReport(out, RunTotals{}));
  EXPECT_EQ(result.source, NameSource::kNone);
  EXPECT_EQ(result.name, "");
  EXPECT_EQ(screen.Line(6), "\xB3 2:241/99.0        " + kNotFound);
  EXPECT_EQ(screen.color(), 15);
  EXPECT_EQ(row.spans(), 2u);
  EXPECT_EQ(row.Plain(), "\xB3 2:241/99.0        " + kNotFound);
  // Nothing of the row is in the display files before the row is done.
  std::vector<std::string> ascii = CrLfLines(ReadFile(name + ".ASC"));
  ASSERT_GT(ascii.size(), 5u);
  EXPECT_EQ(ascii[5], "\xC6" + Rep('\xCD', 50) + "\xCF" + Rep('\xCD', 10) + "\xCF" +
                          Rep('\xCD', 9) + "\xCF" + Rep('\xCD', 5) + "\xB5");
}

}  // namespace
}  // namespace quorvel
