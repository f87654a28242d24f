// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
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

// The table's lines as a caller of the mailbox sees them, spelled out.
const std::string kTop = "\xD5" + Rep('\xCD', 77) + "\xB8";
const std::string kBottom = "\xD4" + Rep('\xCD', 77) + "\xBE";
const std::string kOpening = "\xC6" + Rep('\xCD', 50) + "\xD1" + Rep('\xCD', 10) + "\xD1" +
                             Rep('\xCD', 9) + "\xD1" + Rep('\xCD', 5) + "\xB5";
const std::string kClosing = "\xC6" + Rep('\xCD', 50) + "\xCF" + Rep('\xCD', 10) + "\xCF" +
                             Rep('\xCD', 9) + "\xCF" + Rep('\xCD', 5) + "\xB5";
const std::string kTitle =
    "\xB3" + Rep(' ', 10) + "Binkley Style Outbound Viewer: Quorvel" + Rep(' ', 29) + "\xB3";
const std::string kVersion =
    "\xB3" + Rep(' ', 17) + "***    Version 4.0 #03" + Rep(' ', 16) + "***" + Rep(' ', 19) + "\xB3";
const std::string kHeading = "\xB3" + Rep(' ', 10) + "Node/Point" + Rep(' ', 30) +
                             "\xB3 Filedate \xB3   Bytes \xB3"
                             "Files\xB3";
const std::string kBarZone2 = "\xB3 Zone 2: Europe" + Rep(' ', 62) + "\xB3";
const std::string kTotals =
    "\xB3  Whole bytes in outboundpath:    1234567 / Whole files in ... :      42     \xB3";
const std::string kFooterVersion = "\xB3 Quorvel Version 4.0 #03" + Rep(' ', 53) + "\xB3";
const std::string kPressEnter = Rep(' ', 31) + "Press Enter\x01";

// The colour file's lines for "color 40 33 36 37".
const std::string kFrame = "\x1b[33;40m";
const std::string kHigh = "\x1b[36;40m";
const std::string kText = "\x1b[37;40m";
const std::string kAnsiTop = "\x1b[?7h\x1b[40m\x1b[2J\x1b[0;1;33;40m" + kTop;
const std::string kAnsiTitle = "\x1b[2;1H\xB3" + Rep(' ', 10) + kText +
                               "Binkley Style Outbound Viewer: " + kHigh + "Quorvel" +
                               Rep(' ', 29) + kFrame + "\xB3";
const std::string kAnsiVersion = "\x1b[3;1H\xB3" + Rep(' ', 18) + kText + "***    Version 4.0 #03" +
                                 Rep(' ', 15) + "***" + Rep(' ', 19) + kFrame + "\xB3";
const std::string kAnsiOpening = "\x1b[4;1H" + kOpening;
const std::string kAnsiHeading = "\x1b[5;1H\xB3" + kText + Rep(' ', 10) + "Node/Point" +
                                 Rep(' ', 30) + kFrame + "\xB3" + kText + " Filedate " + kFrame +
                                 "\xB3" + kText + "   Bytes " + kFrame + "\xB3" + kText + "Files" +
                                 kFrame + "\xB3";
const std::string kAnsiBarZone2 =
    "\xB3" + kHigh + " Zone 2: Europe" + Rep(' ', 62) + kFrame + "\xB3";
const std::string kAnsiTotals = "\xB3   Whole bytes in outboundpath: " + kText + "   1234567 " +
                                kFrame + " / Whole Files in ... : " + kText + "     42   " +
                                kFrame + "\xB3";
const std::string kAnsiFooterVersion =
    "\xB3  " + kText + "Quorvel Version 4.0 #03" + kFrame + Rep(' ', 52) + "\xB3";

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

struct FrameTest : testing::Test {
  TempDir dir;
  MemoryConsole screen;
  CountingTiming timing;
  Settings settings = ColourSettings();
  std::string name = dir.Path("OUT");
};

// One zone area with entries, no rows, and the footer: the whole of both
// display files, byte for byte.
TEST_F(FrameTest, DisplayFilesHoldTheFrameByteForByte) {
  ReportOutputs out(screen, settings, ParseOutputName(name));
  ASSERT_TRUE(BeginReport(out, timing));
  WriteOutboundBar(out, "Zone 2: Europe", 3);
  ASSERT_TRUE(EndReport(out, RunTotals{1234567, 42}));

  const std::string ascii = ReadFile(name + ".ASC");
  EXPECT_EQ(ascii,
            Joined({kTop, kTitle, kVersion, kOpening, kHeading, kClosing, kBarZone2, kOpening,
                    kClosing, kTotals, kFooterVersion, kBottom, "", kPressEnter, "", ""}));
  const std::string ansi = ReadFile(name + ".ANS");
  EXPECT_EQ(ansi, Joined({kAnsiTop, kAnsiTitle, kAnsiVersion, kAnsiOpening, kAnsiHeading, kClosing,
                          kAnsiBarZone2, kOpening, kClosing, kAnsiTotals, kAnsiFooterVersion,
                          kBottom, "", kPressEnter, "", ""}));

  // Every table line is 79 characters wide as a caller sees it.
  for (const std::string& content : {ascii, ansi}) {
    std::vector<std::string> lines = CrLfLines(content);
    ASSERT_EQ(lines.size(), 16u);
    for (size_t i = 0; i < 12; ++i) EXPECT_EQ(Visible(lines[i]).size(), 79u) << "line " << i + 1;
  }
  // The stars of the version line stand one column further right in the
  // colour file; the second ones in the same place.
  EXPECT_EQ(Visible(CrLfLines(ansi)[2]).find("***"), 19u);
  EXPECT_EQ(CrLfLines(ascii)[2].find("***"), 18u);
  EXPECT_EQ(Visible(CrLfLines(ansi)[2]).rfind("***"), 56u);
  EXPECT_EQ(CrLfLines(ascii)[2].rfind("***"), 56u);
}

TEST_F(FrameTest, ScreenShowsThePlainFrameWithoutPressEnter) {
  ReportOutputs out(screen, settings, ParseOutputName(name));
  ASSERT_TRUE(BeginReport(out, timing));
  WriteOutboundBar(out, "Zone 2: Europe", 1);
  ASSERT_TRUE(EndReport(out, RunTotals{1234567, 42}));

  std::vector<std::string> expected = {kTop,           kTitle,    kVersion, kOpening, kHeading,
                                       kClosing,       kBarZone2, kOpening, kClosing, kTotals,
                                       kFooterVersion, kBottom,   "",       ""};
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(screen.Line(static_cast<int>(i) + 1), expected[i]) << "screen row " << i + 1;
  EXPECT_EQ(screen.Row(), 15);
  EXPECT_EQ(screen.Text().find("Press Enter"), std::string::npos);
  for (int row = 1; row <= 12; ++row) EXPECT_EQ(screen.ColorAt(row, 1), 15) << "row " << row;
}

TEST_F(FrameTest, ScreenOnlyOutputCreatesNoFile) {
  // "ohne" would name files in the current directory: run there.
  char* previous = getcwd(nullptr, 0);
  ASSERT_EQ(chdir(dir.root.c_str()), 0);
  {
    ReportOutputs out(screen, settings, ParseOutputName("ohne"));
    EXPECT_FALSE(out.files_in_use);
    EXPECT_TRUE(BeginReport(out, timing));
    WriteOutboundBar(out, "Zone 2: Europe", 1);
    EXPECT_TRUE(EndReport(out, RunTotals{1234567, 42}));
  }
  EXPECT_EQ(chdir(previous), 0);
  free(previous);
  EXPECT_EQ(DirectoryNames(dir.root), std::vector<std::string>{});
  EXPECT_EQ(screen.Line(7), kBarZone2);
  EXPECT_EQ(screen.Line(10), kTotals);
  EXPECT_EQ(screen.Line(12), kBottom);
}

TEST_F(FrameTest, AreaWithoutEntriesGetsNoBar) {
  ReportOutputs out(screen, settings, ParseOutputName(name));
  ASSERT_TRUE(BeginReport(out, timing));
  WriteOutboundBar(out, "Zone 3: empty", 0);
  WriteOutboundBar(out, "Zone 2: Europe", 1);
  ASSERT_TRUE(EndReport(out, RunTotals{1234567, 42}));
  std::vector<std::string> lines = CrLfLines(ReadFile(name + ".ASC"));
  ASSERT_GE(lines.size(), 9u);
  EXPECT_EQ(lines[4], kHeading);
  EXPECT_EQ(lines[5], kClosing);
  EXPECT_EQ(lines[6], kBarZone2);
  EXPECT_EQ(screen.Line(7), kBarZone2);
}

TEST_F(FrameTest, BarCaptionIsFilledOrCutTo76) {
  struct Case {
    std::string caption;
    std::string bar;
  };
  const std::string caption76 = "Zone 2: " + Rep('x', 68);
  const Case cases[] = {
      {"", "\xB3" + Rep(' ', 77) + "\xB3"},
      {caption76, "\xB3 " + caption76 + "\xB3"},
      {caption76 + "cut", "\xB3 " + caption76 + "\xB3"},
      {Rep('y', 82), "\xB3 " + Rep('y', 76) + "\xB3"},
  };
  for (const Case& c : cases) {
    MemoryConsole console;
    TempDir area_dir;
    std::string area_name = area_dir.Path("OUT");
    ReportOutputs out(console, settings, ParseOutputName(area_name));
    ASSERT_TRUE(BeginReport(out, timing));
    WriteOutboundBar(out, c.caption, 1);
    ASSERT_TRUE(EndReport(out, RunTotals{}));
    EXPECT_EQ(console.Line(7), c.bar) << c.caption;
    EXPECT_EQ(CrLfLines(ReadFile(area_name + ".ASC"))[6], c.bar) << c.caption;
    std::string ansi_bar = CrLfLines(ReadFile(area_name + ".ANS"))[6];
    EXPECT_EQ(Visible(ansi_bar), c.bar) << c.caption;
  }
}

TEST_F(FrameTest, TotalsKeepTheirColumnsOrGrowWhole) {
  struct Case {
    int64_t bytes;
    int64_t files;
    std::string plain;
    std::string ansi_visible;
  };
  const Case cases[] = {
      {0, 0,
       "\xB3  Whole bytes in outboundpath:          0 / Whole files in ... :       0     \xB3",
       "\xB3   Whole bytes in outboundpath:          0  / Whole Files in ... :       0   \xB3"},
      {1234567890, 1234567,
       "\xB3  Whole bytes in outboundpath: 1234567890 / Whole files in ... : 1234567     \xB3",
       "\xB3   Whole bytes in outboundpath: 1234567890  / Whole Files in ... : 1234567   \xB3"},
      // Beyond 32 bits and beyond 16 bits: written whole, the line grows.
      {12345678901, 70000,
       "\xB3  Whole bytes in outboundpath: 12345678901 / Whole files in ... :   70000     \xB3",
       "\xB3   Whole bytes in outboundpath: 12345678901  / Whole Files in ... :   70000   \xB3"},
      {5, 12345678,
       "\xB3  Whole bytes in outboundpath:          5 / Whole files in ... : 12345678     \xB3",
       "\xB3   Whole bytes in outboundpath:          5  / Whole Files in ... : 12345678   \xB3"},
  };
  for (const Case& c : cases) {
    MemoryConsole console;
    TempDir totals_dir;
    std::string totals_name = totals_dir.Path("OUT");
    ReportOutputs out(console, settings, ParseOutputName(totals_name));
    ASSERT_TRUE(BeginReport(out, timing));
    ASSERT_TRUE(EndReport(out, RunTotals{c.bytes, c.files}));
    EXPECT_EQ(console.Line(7), c.plain);
    EXPECT_EQ(CrLfLines(ReadFile(totals_name + ".ASC"))[6], c.plain);
    EXPECT_EQ(Visible(CrLfLines(ReadFile(totals_name + ".ANS"))[6]), c.ansi_visible);
  }
}

TEST_F(FrameTest, OutputInMissingDirectoryShowsTheFailure) {
  std::string missing = dir.Path("no/such/dir/STAT");
  ReportOutputs out(screen, settings, ParseOutputName(missing));
  EXPECT_FALSE(BeginReport(out, timing));
  EXPECT_EQ(screen.Line(1),
            "Cannot open the Files " + missing + ".ANS and " + missing + ".ASC !? ");
  EXPECT_EQ(screen.Line(2), "");
  EXPECT_EQ(screen.Line(3), "Program aborded, please check options !!");
  EXPECT_EQ(screen.Line(4), "");
  EXPECT_EQ(screen.Row(), 5);
  EXPECT_EQ(screen.Line(5), "");  // no header after the message
  EXPECT_EQ(screen.ColorAt(1, 1), 15);
  EXPECT_EQ(screen.ColorAt(3, 1), 15);
  EXPECT_EQ(timing.tones, 1);
  EXPECT_EQ(timing.last_tone_hz, 2000);
  EXPECT_EQ(timing.waited_ms, 500);
  EXPECT_EQ(DirectoryNames(dir.root), std::vector<std::string>{});
}

TEST_F(FrameTest, OneFailedCreationLeavesNoTemporaryFile) {
#ifdef QUORVEL_SANITIZED
  // The sanitizers' runtime opens descriptors of its own (a pipe to probe
  // memory), which the tight limit below takes away from it.
  GTEST_SKIP() << "needs a descriptor limit the sanitizers cannot live with";
#endif
  // Room for exactly one more descriptor: .ASC is created, .ANS is not.
  rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  int next_fd = dup(0);
  ASSERT_GE(next_fd, 0);
  close(next_fd);
  rlimit tight = saved;
  tight.rlim_cur = static_cast<rlim_t>(next_fd) + 1;
  bool begun;
  {
    ReportOutputs out(screen, settings, ParseOutputName(name));
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    begun = BeginReport(out, timing);
    setrlimit(RLIMIT_NOFILE, &saved);
    // Gone at once, not only when the outputs are done with.
    EXPECT_EQ(DirectoryNames(dir.root), std::vector<std::string>{});
  }
  EXPECT_FALSE(begun);
  EXPECT_EQ(screen.Line(3), "Program aborded, please check options !!");
  EXPECT_EQ(timing.tones, 1);
  EXPECT_EQ(DirectoryNames(dir.root), std::vector<std::string>{});
}

TEST_F(FrameTest, PreviousDisplayFilesStayUntilTheFooterIsDone) {
  test::WriteFile(name + ".ASC", "old table\r\n");
  test::WriteFile(name + ".ANS", "old colours\r\n");
  ReportOutputs out(screen, settings, ParseOutputName(name));
  ASSERT_TRUE(BeginReport(out, timing));
  WriteOutboundBar(out, "Zone 2: Europe", 1);
  EXPECT_EQ(ReadFile(name + ".ASC"), "old table\r\n");
  EXPECT_EQ(ReadFile(name + ".ANS"), "old colours\r\n");
  ASSERT_TRUE(EndReport(out, RunTotals{1234567, 42}));
  EXPECT_EQ(CrLfLines(ReadFile(name + ".ASC"))[0], kTop);
  EXPECT_EQ(CrLfLines(ReadFile(name + ".ANS"))[0], kAnsiTop);
  EXPECT_EQ(DirectoryNames(dir.root), (std::vector<std::string>{"OUT.ANS", "OUT.ASC"}));
}

TEST_F(FrameTest, FailedCommitKeepsBothPreviousFiles) {
  test::WriteFile(name + ".ANS", "old colours\r\n");
  ReportOutputs out(screen, settings, ParseOutputName(name));
  ASSERT_TRUE(BeginReport(out, timing));
  // A directory that comes in the way of NAME.ASC during the run: its
  // rename fails.
  test::WriteFile(name + ".ASC/keep", "x");
  bool ended = EndReport(out, RunTotals{1, 1});
  const std::string& err = screen.error_lines;
  EXPECT_FALSE(ended);
  EXPECT_EQ(err, "quorvel: cannot write " + name + ".ASC: Is a directory\n");
  EXPECT_EQ(ReadFile(name + ".ANS"), "old colours\r\n");
  EXPECT_EQ(DirectoryNames(dir.root), (std::vector<std::string>{"OUT.ANS", "OUT.ASC"}));
  EXPECT_EQ(DirectoryNames(name + ".ASC"), std::vector<std::string>{"keep"});
}

TEST_F(FrameTest, FailedWriteKeepsBothPreviousFiles) {
  test::WriteFile(name + ".ASC", "old table\r\n");
  test::WriteFile(name + ".ANS", "old colours\r\n");
  ReportOutputs out(screen, settings, ParseOutputName(name));
  Warnings warnings = Warnings::Kept(screen);
  // No list is configured: the rows' names come from nowhere.
  NameSources names(settings, AddressSet(), screen, warnings);
  Warnings log_warnings = Warnings::Kept(screen);
  LogContext log{settings, screen, LocalTime{}, false, log_warnings};
  ASSERT_TRUE(BeginReport(out, timing));
  // Room for the plain file but not for the longer colour file: only the
  // colour file's writes fail.
  signal(SIGXFSZ, SIG_IGN);
  rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit tight = saved;
  tight.rlim_cur = 60000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
  WriteOutboundBar(out, "Zone 2", 500);
  for (uint16_t node = 1; node <= 500; ++node) {
    OutboundEntry entry;
    entry.address = {2, 241, node, 0};
    entry.date = {5, 3, 1999};
    entry.bytes = entry.files = 1;
    WriteEntryRow(out, names, log, entry);
  }
  bool ended = EndReport(out, RunTotals{500, 500});
  const std::string& err = screen.error_lines;
  setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_FALSE(ended);
  EXPECT_EQ(err, "quorvel: cannot write " + name + ".ANS: File too large\n");
  EXPECT_EQ(ReadFile(name + ".ASC"), "old table\r\n");
  EXPECT_EQ(ReadFile(name + ".ANS"), "old colours\r\n");
  EXPECT_EQ(DirectoryNames(dir.root), (std::vector<std::string>{"OUT.ANS", "OUT.ASC"}));
}

}  // namespace
}  // namespace quorvel
