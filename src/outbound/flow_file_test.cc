// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "outbound/flow_file.h"
#include "platform/timing.h"
#include "platform/warning.h"
#include "support/counting_timing.h"
#include "support/fixture.h"
#include "support/memory_console.h"

namespace quorvel {
namespace {

using test::LocalTimeOf;
using test::MakeDirs;
using test::MakeSparseFile;
using test::TempDir;
using test::WriteFile;

TEST(ListedPathTest, DirectivesAreDroppedAndShortRestsListNothing) {
  const struct {
    const char* line;
    const char* path;  // nullptr: lists no file
  } cases[] = {
      {"/out/a.zip", "/out/a.zip"},
      {"C:\\OUT\\A.ZIP", "C:\\OUT\\A.ZIP"},
      {"#/out/a.zip", "/out/a.zip"},
      {"^ /out/a.zip", "/out/a.zip"},
      {"  ##/out/a.zip", "/out/a.zip"},
      {"-/out/a.zip", "/out/a.zip"},
      {"@/out/a.zip", "/out/a.zip"},
      {"@-^# /out/a.zip", "/out/a.zip"},
      {"~/out/a.zip", "~/out/a.zip"},
      {"!/out/a.zip", "!/out/a.zip"},
      {"^~/out/a.zip", "~/out/a.zip"},
      {"\t/out/a.zip", "\t/out/a.zip"},
      {"/out/a.zip  ", "/out/a.zip  "},
      {"/out/a-b#c.zip", "/out/a-b#c.zip"},
      {"^ab", "ab"},
      {"", nullptr},
      {"^", nullptr},
      {"^X", nullptr},
      {" #^-@", nullptr},
      {"    ", nullptr},
      {"X", nullptr},
  };
  for (const auto& c : cases) {
    std::optional<std::string_view> got = ListedPath(c.line);
    if (c.path) {
      ASSERT_TRUE(got.has_value()) << "'" << c.line << "'";
      EXPECT_EQ(*got, c.path) << "'" << c.line << "'";
    } else {
      EXPECT_FALSE(got.has_value()) << "'" << c.line << "' gave '" << *got << "'";
    }
  }
}

TEST(ListedPathTest, PathIsCutTo255) {
  std::string line = "^" + std::string(300, 'p');
  std::optional<std::string_view> got = ListedPath(line);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->size(), 255u);
}

/// A memory screen and a timing that notes the screen line at each wait,
/// which is what a frame of the waiting message shows.
struct FrameTiming : CountingTiming {
  explicit FrameTiming(MemoryConsole& c) : console(c) {}
  void Wait(int ms) override {
    CountingTiming::Wait(ms);
    frames.push_back(console.Line(console.Row()));
    shown.push_back(console.shown);
    columns.push_back(console.Column());
  }
  MemoryConsole& console;
  std::vector<std::string> frames;
  std::vector<std::string> shown;  // the screen as last flushed, at each wait
  std::vector<int> columns;
};

struct FlowFixture : ::testing::Test {
  FlowFixture()
      : timing(console),
        scanner(settings, console, timing, totals, table, warnings),
        item{{2, 241, 10, 0}, dir.Path("00F1000A.FLO"), "00F1000A.FLO"} {}

  /// Writes the flow file with `content`, dated 4 March 2021.
  void WriteFlow(const std::string& content) {
    WriteFile(item.path, content, LocalTimeOf(2021, 3, 4));
  }

  /// An opener that fails with `error` `times` times, then opens for real.
  void FailOpen(int error, int times) {
    scanner.given.open_flow_file = [this, error, times](const std::string& path,
                                                        LineReader* reader) {
      ++opens;
      if (opens <= times) return OpenResult{error};
      return reader->Open(path);
    };
  }

  TempDir dir;
  Settings settings;
  MemoryConsole console;
  FrameTiming timing;
  RunTotals totals;
  EntryTable table;
  Warnings warnings = Warnings::Kept(console);
  Scanner scanner;
  Item item;  // the flow file 00F1000A.FLO of 2:241/10.0
  int opens = 0;
};

TEST_F(FlowFixture, CountsListedFilesAndAddsToTheRun) {
  WriteFile(dir.Path("A.ZIP"), std::string(300, 'a'), LocalTimeOf(2019, 1, 1));
  WriteFile(dir.Path("B.ZIP"), std::string(500, 'b'), LocalTimeOf(2019, 1, 1));
  WriteFlow(dir.Path("A.ZIP") + "\r\n^" + dir.Path("B.ZIP") + "\r\n");
  totals = RunTotals{1000, 3};
  ASSERT_TRUE(ReadFlowFile(scanner, item).ok);
  ASSERT_EQ(table.size(), 1u);
  const OutboundEntry& e = table.entries[0];
  EXPECT_EQ(e.address, (FidoAddress{2, 241, 10, 0}));
  EXPECT_EQ(e.files, 2);
  EXPECT_EQ(e.bytes, 800);
  // The flow file's own date, not the listed files'.
  EXPECT_EQ(e.date.day, 4);
  EXPECT_EQ(e.date.month, 3);
  EXPECT_EQ(e.date.year, 2021);
  EXPECT_EQ(totals.bytes, 1800);
  EXPECT_EQ(totals.files, 5);
  EXPECT_EQ(console.color(), 15);
  EXPECT_EQ(timing.waits, 0);
}

TEST_F(FlowFixture, LinesThatListNothingCountNothing) {
  const std::string a = dir.Path("A.ZIP");
  WriteFile(a, std::string(100, 'a'));
  WriteFile(dir.Path("EMPTY.ZIP"), "");
  MakeDirs(dir.Path("SUBDIR"));
  WriteFile(dir.Path("W/one.zip"), std::string(100, 'w'));
  WriteFile(dir.Path("W/two.zip"), std::string(100, 'w'));
  WriteFlow(dir.Path("MISSING.ZIP") + "\r\n" +  // a missing first line
            "#" + a + "\r\n" + "^ " + a + "\r\n" + "  ##" + a + "\r\n" + "-" + a + "\r\n" +
            "@-^# " + a + "\r\n" + "\r\n" + "^\r\n" + "^X\r\n" + "~" + a + "\r\n" + "!" + a +
            "\r\n" + "^" + dir.Path("EMPTY.ZIP") + "\r\n" + dir.Path("SUBDIR") + "\r\n" +
            dir.Path("W/*.zip") + "\r\n");  // a wildcard: its first match only
  ASSERT_TRUE(ReadFlowFile(scanner, item).ok);
  ASSERT_EQ(table.size(), 1u);
  // Five prefixed lines of A.ZIP and one of the two files in W.
  EXPECT_EQ(table.entries[0].files, 6);
  EXPECT_EQ(table.entries[0].bytes, 600);
  EXPECT_EQ(totals.files, 6);
  EXPECT_EQ(totals.bytes, 600);
}

TEST_F(FlowFixture, NothingToSendLeavesAnEmptyEntry) {
  const struct {
    const char* what;
    std::string content;
  } cases[] = {
      {"empty flow file", ""},
      {"missing and empty files", dir.Path("MISSING") + "\r\n^" + dir.Path("ZERO") + "\r\n"},
  };
  WriteFile(dir.Path("ZERO"), "");
  for (const auto& c : cases) {
    table.Clear();
    WriteFlow(c.content);
    ASSERT_TRUE(ReadFlowFile(scanner, item).ok) << c.what;
    ASSERT_EQ(table.size(), 1u) << c.what;
    const OutboundEntry& e = table.entries[0];
    EXPECT_EQ(e.address, FidoAddress{}) << c.what;
    EXPECT_EQ(e.files, 0) << c.what;
    EXPECT_EQ(e.bytes, 0) << c.what;
    EXPECT_EQ(e.date.year, 2021) << c.what;
    EXPECT_EQ(e.date.month, 3) << c.what;
    EXPECT_EQ(e.date.day, 4) << c.what;
    EXPECT_EQ(totals.files, 0) << c.what;
    EXPECT_EQ(totals.bytes, 0) << c.what;
    EXPECT_EQ(console.color(), 7) << c.what;
  }
}

TEST_F(FlowFixture, LineEndsOfEveryKind) {
  const std::string a = dir.Path("A.ZIP");
  const std::string b = dir.Path("B.ZIP");
  WriteFile(a, std::string(300, 'a'));
  WriteFile(b, std::string(500, 'b'));
  const struct {
    const char* what;
    std::string content;
    int64_t bytes;
  } cases[] = {
      {"CR LF", a + "\r\n" + b + "\r\n", 800},
      {"LF", a + "\n" + b + "\n", 800},
      {"CR", a + "\r" + b + "\r", 800},
      {"no last line end", a + "\n" + b, 800},
      {"empty lines between", a + "\n\n\r\n\r" + b + "\n", 800},
      {"Ctrl-Z ends the text", a + "\r\n\x1a" + b + "\r\n", 300},
  };
  for (const auto& c : cases) {
    table.Clear();
    WriteFlow(c.content);
    ASSERT_TRUE(ReadFlowFile(scanner, item).ok) << c.what;
    ASSERT_EQ(table.size(), 1u) << c.what;
    EXPECT_EQ(table.entries[0].bytes, c.bytes) << c.what;
  }
}

TEST_F(FlowFixture, SizesBeyond32Bits) {
  MakeSparseFile(dir.Path("BIG1"), 3221225472LL);
  MakeSparseFile(dir.Path("BIG2"), 3221225472LL);
  WriteFlow(dir.Path("BIG1") + "\n");
  ASSERT_TRUE(ReadFlowFile(scanner, item).ok);
  EXPECT_EQ(table.entries.back().bytes, 3221225472LL);
  WriteFlow(dir.Path("BIG1") + "\n" + dir.Path("BIG2") + "\n");
  ASSERT_TRUE(ReadFlowFile(scanner, item).ok);
  EXPECT_EQ(table.entries.back().bytes, 6442450944LL);
  EXPECT_EQ(totals.bytes, 3221225472LL * 3);
  EXPECT_EQ(totals.files, 3);
}

TEST_F(FlowFixture, NoFileToWaitForIsPassedOverAtOnce) {
  const struct {
    const char* what;
    bool make_directory;
  } cases[] = {{"vanished after the listing", false}, {"a directory", true}};
  for (const auto& c : cases) {
    TempDir here;
    item.path = here.Path("00F1000A.FLO");
    if (c.make_directory) MakeDirs(item.path);
    table.Append();  // an entry of an earlier item stays as it is
    ASSERT_TRUE(ReadFlowFile(scanner, item).ok) << c.what;
    EXPECT_EQ(table.size(), 1u) << c.what;
    EXPECT_EQ(timing.waits, 0) << c.what;
    EXPECT_EQ(console.Text(), "") << c.what;
    table.Clear();
  }
}

TEST_F(FlowFixture, WaitingFramesThenReadOnceFree) {
  WriteFile(dir.Path("A.ZIP"), std::string(300, 'a'));
  WriteFlow(dir.Path("A.ZIP") + "\r\n");
  FailOpen(EACCES, 3);  // free during the third cycle
  ASSERT_TRUE(ReadFlowFile(scanner, item).ok);

  EXPECT_EQ(opens, 4);
  EXPECT_EQ(timing.waits, 3 * 80);
  EXPECT_EQ(timing.waited_ms, 3 * 2000);
  ASSERT_EQ(timing.frames.size(), 240u);
  const std::string text = " Fileaccess denied (Network?) * waiting for ";
  EXPECT_EQ(timing.frames[0], "\\" + text + " 5.00 ms !");
  EXPECT_EQ(timing.frames[1], "|" + text + " 5.00 ms !");
  EXPECT_EQ(timing.frames[2], "/" + text + " 5.00 ms !");
  EXPECT_EQ(timing.frames[3], "-" + text + " 5.00 ms !");
  EXPECT_EQ(timing.frames[4], "\\" + text + " 4.75 ms !");
  EXPECT_EQ(timing.frames[79], "-" + text + " 0.25 ms !");
  EXPECT_EQ(timing.frames[80], "\\" + text + " 5.00 ms !");
  for (int column : timing.columns) ASSERT_EQ(column, 56);  // 45 + 5 + 5 written from column 1

  // The message is blanked out and the flow file read as usual.
  EXPECT_EQ(console.Text(), std::string("-").append(67, ' '));
  EXPECT_EQ(console.Column(), 1);
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table.entries[0].bytes, 300);
  EXPECT_EQ(table.entries[0].files, 1);
  EXPECT_EQ(totals.files, 1);
}

TEST_F(FlowFixture, EveryFrameIsShownBeforeItsWait) {
  // The screen is flushed frame by frame: each frame stands on the screen
  // during its 25 ms, not only once the cycle is over.
  WriteFlow("");
  FailOpen(EACCES, 1);
  ASSERT_TRUE(ReadFlowFile(scanner, item).ok);
  ASSERT_EQ(timing.frames.size(), 80u);
  EXPECT_EQ(timing.shown, timing.frames);
}

TEST_F(FlowFixture, StillUnreadableAfterTwentyCyclesEndsTheScan) {
  WriteFlow("");
  FailOpen(EACCES, 1000);
  ScanResult r = ReadFlowFile(scanner, item);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.failed_path, item.path);
  EXPECT_EQ(r.error, EACCES);
  EXPECT_EQ(opens, 21);  // the first try and one after each cycle
  EXPECT_EQ(timing.waits, 20 * 80);
  EXPECT_EQ(timing.waited_ms, 40000);
  // The last frame stays on the screen.
  EXPECT_EQ(console.Text(), "- Fileaccess denied (Network?) * waiting for  0.25 ms !");
  EXPECT_EQ(totals.files, 0);
}

TEST_F(FlowFixture, WithoutWaitingOneFailedOpenEndsTheScan) {
  WriteFlow("");
  FailOpen(EACCES, 1000);
  Scanner no_wait(settings, console, timing, totals, table, warnings,
                  {false, LockedFlowFile::kFail}, scanner.given.open_flow_file);
  ScanResult r = ReadFlowFile(no_wait, item);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.failed_path, item.path);
  EXPECT_EQ(r.error, EACCES);
  EXPECT_EQ(opens, 1);
  EXPECT_EQ(timing.waits, 0);
  EXPECT_EQ(console.Text(), "") << "no waiting frame";
  // A flow file that is gone is still passed over.
  opens = 0;
  FailOpen(ENOENT, 1);
  EXPECT_TRUE(ReadFlowFile(scanner, item).ok);
  EXPECT_EQ(opens, 1);
}

TEST_F(FlowFixture, ShownLockedItsEntryIsMarkedAndTheWalkGoesOn) {
  WriteFlow("");
  FailOpen(EACCES, 1000);
  Scanner shown(settings, console, timing, totals, table, warnings, {false, LockedFlowFile::kShow},
                scanner.given.open_flow_file);
  ASSERT_TRUE(ReadFlowFile(shown, item).ok);
  EXPECT_EQ(opens, 1);
  EXPECT_EQ(timing.waits, 0);
  EXPECT_EQ(console.Text(), "") << "no waiting frame";
  ASSERT_EQ(table.size(), 1u);
  const OutboundEntry& entry = table.entries[0];
  EXPECT_TRUE(entry.locked);
  EXPECT_EQ(entry.address, item.address);
  EXPECT_EQ(entry.files, 0);
  EXPECT_EQ(entry.bytes, 0);
  EXPECT_NE(entry.date.year, 0) << "the flow file's own date";
}

TEST_F(FlowFixture, ToldUnreadableItMakesNoEntryAndTheWalkGoesOn) {
  WriteFlow("");
  FailOpen(EACCES, 1000);
  Scanner told(settings, console, timing, totals, table, warnings, {false, LockedFlowFile::kTell},
               scanner.given.open_flow_file);
  ASSERT_TRUE(ReadFlowFile(told, item).ok);
  EXPECT_EQ(opens, 1);
  EXPECT_EQ(timing.waits, 0);
  EXPECT_EQ(table.size(), 0u);
  EXPECT_EQ(warnings.kept,
            std::vector<std::string>{"cannot read " + item.path + ": Permission denied"});
}

TEST_F(FlowFixture, VanishedWhileWaitedForIsPassedOver) {
  WriteFlow("");
  int calls = 0;
  scanner.given.open_flow_file = [&](const std::string&, LineReader*) {
    return OpenResult{++calls == 1 ? EACCES : ENOENT};
  };
  ASSERT_TRUE(ReadFlowFile(scanner, item).ok);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(timing.waits, 80);
  EXPECT_EQ(table.size(), 0u);
  EXPECT_EQ(console.Text(), std::string("-").append(67, ' '));
}

TEST_F(FlowFixture, DateAndLinesComeFromTheFileAsItWasOpened) {
  // The open gives another file than the item path names: what counts is the
  // file that was opened, its date and its lines, even when the item path has
  // disappeared from the outbound meanwhile.
  const std::string other = dir.Path("other.flo");
  WriteFile(dir.Path("A.ZIP"), std::string(300, 'a'));
  WriteFile(other, dir.Path("A.ZIP") + "\r\n", test::LocalTimeOf(2001, 9, 8));
  scanner.given.open_flow_file = [&](const std::string&, LineReader* reader) {
    return reader->Open(other);
  };
  ASSERT_TRUE(ReadFlowFile(scanner, item).ok);
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table.entries[0].date.day, 8);
  EXPECT_EQ(table.entries[0].date.month, 9);
  EXPECT_EQ(table.entries[0].date.year, 2001);
  EXPECT_EQ(table.entries[0].bytes, 300);
  EXPECT_EQ(totals.files, 1);
}

}  // namespace
}  // namespace quorvel
