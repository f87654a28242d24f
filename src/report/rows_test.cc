// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "base/address_set.h"
#include "log/log_writer.h"
#include "names/name_sources.h"
#include "platform/timing.h"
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
using test::DirectoryNames;
using test::ReadFile;
using test::TempDir;
using test::Visible;

using test::Rep;

const std::string kNotFound = "- unknown -" + Rep(' ', 20);

/// An entry whose files all date from `date` (local noon).
OutboundEntry Entry(FidoAddress address, Date date, int64_t bytes, int64_t files) {
  OutboundEntry entry;
  entry.address = address;
  entry.date = date;
  entry.waiting_since = LocalMidnight(date.year, date.month, date.day) + 12 * 3600;
  entry.bytes = bytes;
  entry.files = files;
  return entry;
}

/// The addresses of the rows, as the outbound holds them.
AddressSet HeldBy(const std::vector<OutboundEntry>& entries) {
  std::vector<FidoAddress> addresses;
  for (const OutboundEntry& entry : entries) addresses.push_back(entry.address);
  return AddressSet(addresses);
}

struct RowTest : testing::Test {
  TempDir dir;
  MemoryConsole screen;
  CountingTiming timing;
  Settings settings = ColourSettings();
  std::string name = dir.Path("OUT");
  bool log_oversize = false;
  LocalTime start{1999, 5, 5, 9, 3, 7, 0};

  RowTest() { settings.not_found = kNotFound; }

  struct Table {
    std::vector<RowResult> results;
    std::vector<std::string> ascii;  // file lines; the rows start at [5]
    std::vector<std::string> ansi;
  };

  // The header, the rows of `entries` (no bar) and the footer; on the screen
  // the rows start at row 6.
  Table WriteTable(std::vector<OutboundEntry>& entries, const std::string& output = "") {
    Table table;
    ReportOutputs out(screen, settings, ParseOutputName(output.empty() ? name : output));
    Warnings warnings = Warnings::Kept(screen);
    NameSources names(settings, HeldBy(entries), screen, warnings);
    Warnings log_warnings = Warnings::Kept(screen);
    LogContext log{settings, screen, start, log_oversize, log_warnings};
    EXPECT_TRUE(BeginReport(out, timing));
    for (OutboundEntry& entry : entries)
      table.results.push_back(WriteEntryRow(out, names, log, entry));
    EXPECT_TRUE(EndReport(out, RunTotals{}));
    if (out.files_in_use) {
      table.ascii = CrLfLines(ReadFile(name + ".ASC"));
      table.ansi = CrLfLines(ReadFile(name + ".ANS"));
    }
    return table;
  }
};

TEST_F(RowTest, RowColumns) {
  struct Case {
    OutboundEntry entry;
    std::string address_text;
    std::string row;
  };
  const Case cases[] = {
      // A node shows its point as 0; day and month below 10 get a blank.
      {Entry({2, 241, 10, 0}, {5, 3, 1999}, 12345, 3), "2:241/10.0        ",
       "\xB3 2:241/10.0        " + kNotFound + "\xB3 5. 3.1999\xB3   12345 \xB3    3\xB3"},
      {Entry({2, 241, 10, 7}, {28, 12, 2003}, 1, 1), "2:241/10.7        ",
       "\xB3 2:241/10.7        " + kNotFound +
           "\xB3"
           "28.12.2003\xB3       1 \xB3    1\xB3"},
      // Numbers above 32767 are unsigned; the text is cut at 18, which
      // here drops the whole point number.
      {Entry({65535, 65535, 65535, 65535}, {1, 1, 2000}, 0, 1), "65535:65535/65535.",
       "\xB3 65535:65535/65535." + kNotFound + "\xB3 1. 1.2000\xB3       0 \xB3    1\xB3"},
      {Entry({40000, 32768, 1, 65535}, {1, 1, 2000}, 2, 1), "40000:32768/1.6553",
       "\xB3 40000:32768/1.6553" + kNotFound + "\xB3 1. 1.2000\xB3       2 \xB3    1\xB3"},
      // Wider numbers are written whole and push the row to the right.
      {Entry({1, 2, 3, 0}, {10, 10, 2010}, 123456789, 12), "1:2/3.0           ",
       "\xB3 1:2/3.0           " + kNotFound +
           "\xB3"
           "10.10.2010\xB3"
           "123456789 \xB3   12\xB3"},
      {Entry({1, 2, 3, 0}, {10, 10, 2010}, 5000000000, 123456), "1:2/3.0           ",
       "\xB3 1:2/3.0           " + kNotFound +
           "\xB3"
           "10.10.2010\xB3"
           "5000000000 \xB3"
           "123456\xB3"},
  };
  for (const Case& c : cases) {
    MemoryConsole console;
    TempDir row_dir;
    std::string row_name = row_dir.Path("OUT");
    OutboundEntry entry = c.entry;
    ReportOutputs out(console, settings, ParseOutputName(row_name));
    Warnings warnings = Warnings::Kept(console);
    NameSources names(settings, AddressSet({entry.address}), console, warnings);
    Warnings log_warnings = Warnings::Kept(console);
    LogContext log{settings, console, start, false, log_warnings};
    ASSERT_TRUE(BeginReport(out, timing));
    RowResult result = WriteEntryRow(out, names, log, entry);
    ASSERT_TRUE(EndReport(out, RunTotals{}));

    EXPECT_TRUE(result.written);
    EXPECT_EQ(result.source, NameSource::kNone);
    EXPECT_EQ(AddressText(entry.address), c.address_text);
    EXPECT_EQ(console.Line(6), c.row);
    std::vector<std::string> ascii = CrLfLines(ReadFile(row_name + ".ASC"));
    std::vector<std::string> ansi = CrLfLines(ReadFile(row_name + ".ANS"));
    ASSERT_GT(ascii.size(), 6u);
    ASSERT_GT(ansi.size(), 6u);
    EXPECT_EQ(ascii[5], c.row);
    EXPECT_EQ(Visible(ansi[5]), c.row);
    EXPECT_EQ(ascii[6].substr(0, 1), "\xC6");  // the footer follows the row
  }
}

/// Name sources whose nodelist search notes what the screen showed when
/// it began: the search can take long, and the row's start must be seen.
struct WatchedSources : NameSources {
  WatchedSources(const Settings& s, MemoryConsole& c, Warnings& w)
      : NameSources(s, AddressSet(), c, w, {}, {Watch, PointlistName}), screen(c) {}
  static std::optional<std::string> Watch(NameSources& sources, const FidoAddress&) {
    auto& self = static_cast<WatchedSources&>(sources);
    self.shown_at_search = self.screen.shown;
    return std::nullopt;
  }
  MemoryConsole& screen;
  std::string shown_at_search = "(no search)";
};

TEST_F(RowTest, StartOfTheRowIsShownBeforeTheNameSearch) {
  ReportOutputs out(screen, settings, ParseOutputName("ohne"));
  Warnings log_warnings = Warnings::Kept(screen);
  WatchedSources names(settings, screen, log_warnings);
  LogContext log{settings, screen, start, false, log_warnings};
  ASSERT_TRUE(BeginReport(out, timing));
  OutboundEntry entry = Entry({2, 241, 10, 0}, {1, 2, 1997}, 100, 1);
  WriteEntryRow(out, names, log, entry);
  std::vector<std::string> shown = test::Lines(names.shown_at_search);
  ASSERT_EQ(shown.size(), 6u) << names.shown_at_search;
  EXPECT_EQ(shown[5], "\xB3 2:241/10.0        ");
}

TEST_F(RowTest, ColourFileRowSwitchesBetweenFrameAndText) {
  std::vector<OutboundEntry> entries = {Entry({2, 241, 10, 0}, {5, 3, 1999}, 12345, 3)};
  Table table = WriteTable(entries);
  const std::string frame = "\x1b[33;40m";
  const std::string text = "\x1b[37;40m";
  ASSERT_GT(table.ansi.size(), 5u);
  EXPECT_EQ(table.ansi[5], "\xB3" + text + " 2:241/10.0        " + frame + kNotFound + frame +
                               "\xB3" + text + " 5. 3.1999" + frame + "\xB3" + text + "   12345" +
                               frame + " \xB3" + text + "    3" + frame + "\xB3");
}

TEST_F(RowTest, EntryWithoutFilesAndBytesGetsNoRowAndNoNotice) {
  log_oversize = true;
  settings.max_size_node = -1;  // every row of a node would be logged
  settings.log_file = dir.Path("mailer.log");
  std::vector<OutboundEntry> entries = {Entry({2, 241, 10, 0}, {5, 3, 1999}, 0, 0)};
  Table table = WriteTable(entries);

  EXPECT_FALSE(table.results[0].written);
  ASSERT_GT(table.ascii.size(), 5u);
  EXPECT_EQ(table.ascii[5].substr(0, 1), "\xC6");
  EXPECT_EQ(screen.Line(6).substr(0, 1), "\xC6");
  EXPECT_FALSE(test::Exists(settings.log_file));
}

TEST_F(RowTest, AreaOfEmptyEntriesGetsItsBarButNoRows) {
  ReportOutputs out(screen, settings, ParseOutputName(name));
  Warnings warnings = Warnings::Kept(screen);
  Warnings log_warnings = Warnings::Kept(screen);
  LogContext log{settings, screen, start, false, log_warnings};
  std::vector<OutboundEntry> entries = {Entry({2, 241, 10, 0}, {5, 3, 1999}, 0, 0),
                                        Entry({2, 241, 11, 0}, {5, 3, 1999}, 0, 0)};
  NameSources names(settings, HeldBy(entries), screen, warnings);
  ASSERT_TRUE(BeginReport(out, timing));
  WriteOutboundBar(out, "Zone 2", entries.size());
  for (OutboundEntry& entry : entries) WriteEntryRow(out, names, log, entry);
  ASSERT_TRUE(EndReport(out, RunTotals{}));

  std::vector<std::string> ascii = CrLfLines(ReadFile(name + ".ASC"));
  ASSERT_GT(ascii.size(), 9u);
  EXPECT_EQ(ascii[6], "\xB3 Zone 2" + Rep(' ', 70) + "\xB3");
  EXPECT_EQ(ascii[7].substr(0, 52), "\xC6" + Rep('\xCD', 50) + "\xD1");  // opens ...
  EXPECT_EQ(ascii[8].substr(0, 52), "\xC6" + Rep('\xCD', 50) + "\xCF");  // ... and closes
  EXPECT_EQ(screen.Line(9).substr(0, 52), "\xC6" + Rep('\xCD', 50) + "\xCF");
}

TEST_F(RowTest, ScreenOnlyRowsStillCheckTheSize) {
  log_oversize = true;
  settings.log_file = dir.Path("mailer.log");
  std::vector<OutboundEntry> entries = {Entry({2, 241, 10, 0}, {5, 3, 1999}, 12345, 3)};
  char* previous = getcwd(nullptr, 0);
  ASSERT_EQ(chdir(dir.root.c_str()), 0);
  WriteTable(entries, "ohne");
  EXPECT_EQ(chdir(previous), 0);
  free(previous);

  EXPECT_EQ(screen.Line(6),
            "\xB3 2:241/10.0        " + kNotFound + "\xB3 5. 3.1999\xB3   12345 \xB3    3\xB3");
  EXPECT_EQ(DirectoryNames(dir.root), std::vector<std::string>{"mailer.log"});
  EXPECT_EQ(ReadFile(settings.log_file),
            "*  5 Mai  9: 3: 7 QUORVEL Outbound of 2:241/10.0 to big: 12345\r\n");
}

TEST_F(RowTest, LogOnTheConsoleAppearsInsideTheRow) {
  log_oversize = true;  // no log_file: the console takes the line
  std::vector<OutboundEntry> entries = {Entry({2, 241, 10, 0}, {5, 3, 1999}, 12345, 3)};
  Table table = WriteTable(entries);
  const std::string row =
      "\xB3 2:241/10.0        " + kNotFound + "\xB3 5. 3.1999\xB3   12345 \xB3    3\xB3";
  EXPECT_EQ(screen.Line(6), row + "*  5 Mai  9: 3: 7 QUORVEL Outbound of 2:241/10.0 to big: 12345");
  EXPECT_EQ(screen.Line(7), "");
  ASSERT_GT(table.ascii.size(), 5u);
  EXPECT_EQ(table.ascii[5], row);
}

TEST_F(RowTest, NameFromTheTableIsWhiteOnEveryOutput) {
  settings.name_table.push_back({{2, 241, 10, 0}, "Fidonet Central" + Rep(' ', 16)});
  std::vector<OutboundEntry> entries = {Entry({2, 241, 10, 0}, {5, 3, 1999}, 12345, 3)};
  Table table = WriteTable(entries);
  const std::string row = "\xB3 2:241/10.0        Fidonet Central" + Rep(' ', 16) +
                          "\xB3 5. 3.1999\xB3   12345 \xB3    3\xB3";
  EXPECT_EQ(screen.Line(6), row);
  ASSERT_GT(table.ascii.size(), 5u);
  EXPECT_EQ(table.ascii[5], row);
  EXPECT_EQ(Visible(table.ansi[5]), row);
  for (int column = 1; column <= 79; ++column)
    EXPECT_EQ(screen.ColorAt(6, column), 15) << "column " << column;
  EXPECT_EQ(table.results[0].source, NameSource::kTable);
  EXPECT_EQ(table.results[0].name, "Fidonet Central" + Rep(' ', 16));
}

TEST_F(RowTest, NotFoundTextIsWhiteAndGoesIntoBothFiles) {
  std::vector<OutboundEntry> entries = {Entry({2, 241, 99, 0}, {5, 3, 1999}, 7, 1)};
  Table table = WriteTable(entries);
  EXPECT_EQ(screen.Line(6).substr(20, 31), kNotFound);
  for (int column = 21; column <= 51; ++column)
    EXPECT_EQ(screen.ColorAt(6, column), 15) << "column " << column;
  ASSERT_GT(table.ascii.size(), 5u);
  EXPECT_EQ(table.ascii[5].substr(20, 31), kNotFound);
  EXPECT_EQ(Visible(table.ansi[5]).substr(20, 31), kNotFound);
  EXPECT_EQ(table.results[0].source, NameSource::kNone);
  EXPECT_EQ(table.results[0].name, "");
}

TEST_F(RowTest, WithoutNotFoundTextBlanksKeepTheColumns) {
  settings.not_found.clear();  // no not_found line
  // A point of a zone without pointlist: its status text must be covered.
  std::vector<OutboundEntry> entries = {Entry({2, 241, 10, 3}, {5, 3, 1999}, 12345, 3)};
  Table table = WriteTable(entries);
  const std::string row =
      "\xB3 2:241/10.3        " + Rep(' ', 31) + "\xB3 5. 3.1999\xB3   12345 \xB3    3\xB3";
  EXPECT_EQ(screen.Line(6), row);
  ASSERT_GT(table.ascii.size(), 5u);
  EXPECT_EQ(table.ascii[5], row);
  EXPECT_EQ(Visible(table.ansi[5]), row);
}

TEST_F(RowTest, WaitingNoticeFollowsTheOversizeNoticeInsideTheRow) {
  log_oversize = true;  // no log_file: the console takes the lines
  settings.max_age = 30;
  settings.max_size_node = 100000;
  std::vector<OutboundEntry> entries = {Entry({2, 241, 10, 0}, {4, 4, 1999}, 123456, 3),
                                        Entry({2, 241, 11, 0}, {5, 4, 1999}, 5, 1)};
  Table table = WriteTable(entries);
  const std::string row =
      "\xB3 2:241/10.0        " + kNotFound + "\xB3 4. 4.1999\xB3  123456 \xB3    3\xB3";
  EXPECT_EQ(screen.Line(6),
            row + "*  5 Mai  9: 3: 7 QUORVEL Outbound of 2:241/10.0 to big: 123456");
  EXPECT_EQ(screen.Line(7),
            "*  5 Mai  9: 3: 7 QUORVEL Outbound of 2:241/10.0 waiting since 04.04.1999");
  // The row's own line end follows the notices; 30 days exactly give none.
  EXPECT_EQ(screen.Line(8), "");
  EXPECT_EQ(screen.Line(9),
            "\xB3 2:241/11.0        " + kNotFound + "\xB3 5. 4.1999\xB3       5 \xB3    1\xB3");
  ASSERT_GT(table.ascii.size(), 6u);
  EXPECT_EQ(table.ascii[5], row);
}

}  // namespace
}  // namespace quorvel
