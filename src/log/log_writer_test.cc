// SPDX-License-Identifier: MIT
#include "log/log_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/warning.h"
#include "support/fixture.h"
#include "support/memory_console.h"

namespace quorvel {
namespace {

using test::ReadFile;
using test::TempDir;

OutboundEntry EntryOf(FidoAddress address, int64_t bytes) {
  OutboundEntry entry;
  entry.address = address;
  entry.bytes = bytes;
  entry.files = 1;
  return entry;
}

struct LogTest : testing::Test {
  TempDir dir;
  MemoryConsole console;
  Warnings warnings = Warnings::Kept(console);
  Settings settings;
  LocalTime start{2014, 5, 5, 9, 3, 7, 0};

  LogTest() { settings.log_file = dir.Path("binkley.log"); }
  LogContext Log(bool oversize = true) {
    return LogContext{settings, console, start, oversize, warnings};
  }
  std::string Logged() {
    return test::Exists(settings.log_file) ? ReadFile(settings.log_file) : "";
  }
};

TEST(LogLineTest, FillsDateAndTimeWithBlanks) {
  struct Case {
    LocalTime time;
    std::string line;
  };
  const Case cases[] = {
      {{2014, 5, 5, 9, 3, 7, 0}, "*  5 Mai  9: 3: 7 QUORVEL text\r\n"},
      {{2014, 10, 31, 23, 59, 58, 0}, "* 31 Okt 23:59:58 QUORVEL text\r\n"},
      {{2014, 12, 1, 0, 0, 0, 0}, "*  1 Dec  0: 0: 0 QUORVEL text\r\n"},
      {{2014, 1, 10, 10, 10, 10, 0}, "* 10 Jan 10:10:10 QUORVEL text\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(LogLine(c.time, "text"), c.line);
}

TEST(LogLineTest, MonthNamesAreTheMailersOwn) {
  // The mailer writes its log with German month names where they differ
  // from the English ones ("Mai", "Okt"); a month outside 1..12 (a broken
  // clock) gives "???" rather than a read beyond the names.
  const struct {
    int month;
    const char* line;
  } cases[] = {
      {1, "*  1 Jan  0: 0: 0 QUORVEL x\r\n"},  {2, "*  1 Feb  0: 0: 0 QUORVEL x\r\n"},
      {3, "*  1 Mar  0: 0: 0 QUORVEL x\r\n"},  {4, "*  1 Apr  0: 0: 0 QUORVEL x\r\n"},
      {5, "*  1 Mai  0: 0: 0 QUORVEL x\r\n"},  {6, "*  1 Jun  0: 0: 0 QUORVEL x\r\n"},
      {7, "*  1 Jul  0: 0: 0 QUORVEL x\r\n"},  {8, "*  1 Aug  0: 0: 0 QUORVEL x\r\n"},
      {9, "*  1 Sep  0: 0: 0 QUORVEL x\r\n"},  {10, "*  1 Okt  0: 0: 0 QUORVEL x\r\n"},
      {11, "*  1 Nov  0: 0: 0 QUORVEL x\r\n"}, {12, "*  1 Dec  0: 0: 0 QUORVEL x\r\n"},
      {0, "*  1 ???  0: 0: 0 QUORVEL x\r\n"},  {13, "*  1 ???  0: 0: 0 QUORVEL x\r\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(LogLine(LocalTime{2014, c.month, 1, 0, 0, 0, 0}, "x"), c.line) << c.month;
}

TEST_F(LogTest, MissingLogIsCreated) {
  LogWriter(Log(), "first");
  EXPECT_EQ(Logged(), "*  5 Mai  9: 3: 7 QUORVEL first\r\n");
}

TEST_F(LogTest, ExistingLogGrowsAtItsEnd) {
  test::WriteFile(settings.log_file, "+ 05 May 09:00:00 BINK begin\r\n");
  LogWriter(Log(), "second");
  EXPECT_EQ(Logged(),
            "+ 05 May 09:00:00 BINK begin\r\n"
            "*  5 Mai  9: 3: 7 QUORVEL second\r\n");
}

TEST_F(LogTest, TrailingEndOfTextCharacterIsReplaced) {
  test::WriteFile(settings.log_file, "+ 05 May 09:00:00 BINK begin\r\n\x1a");
  LogWriter(Log(), "second");
  EXPECT_EQ(Logged(),
            "+ 05 May 09:00:00 BINK begin\r\n"
            "*  5 Mai  9: 3: 7 QUORVEL second\r\n");
}

TEST_F(LogTest, EveryLineOpensTheLogAnew) {
  // The mailer's log may be rotated (renamed, or removed and begun anew)
  // while a run writes to it: each line goes to the file that has the
  // log's name when the line is written, none into a rotated or removed
  // one. One context for all lines, as a run has.
  const LogContext log = Log();
  const std::string rotated = dir.Path("binkley.log.1");
  LogWriter(log, "first");
  ASSERT_EQ(std::rename(settings.log_file.c_str(), rotated.c_str()), 0);
  LogWriter(log, "second");
  EXPECT_EQ(ReadFile(rotated), "*  5 Mai  9: 3: 7 QUORVEL first\r\n");
  EXPECT_EQ(Logged(), "*  5 Mai  9: 3: 7 QUORVEL second\r\n");
  std::remove(settings.log_file.c_str());
  LogWriter(log, "third");
  EXPECT_EQ(Logged(), "*  5 Mai  9: 3: 7 QUORVEL third\r\n");
}

TEST_F(LogTest, UnwritableLogLosesOnlyItsOwnLines) {
  settings.log_file = dir.Path("no/such/dir/binkley.log");
  LogWriter(Log(), "lost");
  EXPECT_FALSE(test::Exists(settings.log_file));
  EXPECT_EQ(console.Text(), "");
  EXPECT_EQ(warnings.kept, std::vector<std::string>{"cannot append to " + settings.log_file +
                                                    ": No such file or directory"});
  // The next line is tried anew.
  settings.log_file = dir.Path("binkley.log");
  LogWriter(Log(), "kept");
  EXPECT_EQ(Logged(), "*  5 Mai  9: 3: 7 QUORVEL kept\r\n");
}

TEST_F(LogTest, EmptyLogFileWritesToTheConsole) {
  settings.log_file.clear();
  console.Write("row ");
  LogWriter(Log(), "one");
  LogWriter(Log(), "two");
  EXPECT_EQ(console.Line(1), "row *  5 Mai  9: 3: 7 QUORVEL one");
  EXPECT_EQ(console.Line(2), "*  5 Mai  9: 3: 7 QUORVEL two");
  EXPECT_EQ(console.Row(), 3);
  EXPECT_EQ(console.Text().find('\r'), std::string::npos);
}

TEST_F(LogTest, OversizeAgainstTheLimitOfItsKind) {
  settings.max_size_node = 1000;
  settings.max_size_nonode = 50;
  struct Case {
    FidoAddress address;
    int64_t bytes;
    std::string logged;  // the notice's text, or empty for none
  };
  const Case cases[] = {
      {{2, 241, 10, 0}, 1000, ""},
      {{2, 241, 10, 0}, 1001, "Outbound of 2:241/10.0 to big: 1001"},
      // A point is measured against the point limit only, a node against
      // the node limit only.
      {{2, 241, 10, 1}, 50, ""},
      {{2, 241, 10, 1}, 51, "Outbound of 2:241/10.1 to big: 51"},
      {{2, 241, 10, 0}, 51, ""},
      {{2, 241, 10, 1}, 999, "Outbound of 2:241/10.1 to big: 999"},
      // Numbers above 32767 are unsigned, bytes beyond 32 bits whole.
      {{65535, 32768, 40000, 0}, 5000000000, "Outbound of 65535:32768/40000.0 to big: 5000000000"},
  };
  for (const Case& c : cases) {
    std::remove(settings.log_file.c_str());
    OversizeNotice(Log(), EntryOf(c.address, c.bytes));
    std::string expected = c.logged.empty() ? "" : "*  5 Mai  9: 3: 7 QUORVEL " + c.logged + "\r\n";
    EXPECT_EQ(Logged(), expected) << c.bytes;
  }
}

TEST_F(LogTest, LimitsOfZeroAndBelow) {
  // Not configured: both 0, so a byte is enough, and no bytes are not.
  OversizeNotice(Log(), EntryOf({2, 241, 10, 0}, 0));
  EXPECT_EQ(Logged(), "");
  OversizeNotice(Log(), EntryOf({2, 241, 10, 0}, 1));
  EXPECT_EQ(Logged(), "*  5 Mai  9: 3: 7 QUORVEL Outbound of 2:241/10.0 to big: 1\r\n");

  std::remove(settings.log_file.c_str());
  settings.max_size_nonode = -1;
  OversizeNotice(Log(), EntryOf({2, 241, 10, 3}, 0));
  OversizeNotice(Log(), EntryOf({2, 241, 10, 0}, 0));
  EXPECT_EQ(Logged(), "*  5 Mai  9: 3: 7 QUORVEL Outbound of 2:241/10.3 to big: 0\r\n");
}

TEST_F(LogTest, NoOversizeNoticeWithoutTheOption) {
  settings.max_size_node = -5;
  OversizeNotice(Log(false), EntryOf({2, 241, 10, 0}, 99999));
  EXPECT_FALSE(test::Exists(settings.log_file));
}

TEST_F(LogTest, TotalsLines) {
  TotalsNotice(Log(false), RunTotals{6000000000, 70000});
  EXPECT_EQ(Logged(),
            "*  5 Mai  9: 3: 7 QUORVEL Outboundpath contains 6000000000 Bytes \r\n"
            "*  5 Mai  9: 3: 7 QUORVEL Outboundpath contains 70000 Files \r\n");
}

/// An entry of one file of that date, at its local noon.
OutboundEntry DatedEntry(FidoAddress address, Date date) {
  OutboundEntry entry = EntryOf(address, 10);
  entry.date = date;
  entry.waiting_since = LocalMidnight(date.year, date.month, date.day) + 12 * 3600;
  return entry;
}

TEST_F(LogTest, StaleAfterMoreThanMaxAgeWholeDays) {
  struct Case {
    LocalTime start;
    Date date;
    int32_t max_age;
    bool stale;
  };
  const Case cases[] = {
      // One day less, equal, one day more than max_age.
      {{2014, 5, 5, 9, 3, 7, 0}, {29, 4, 2014}, 7, false},
      {{2014, 5, 5, 9, 3, 7, 0}, {28, 4, 2014}, 7, false},
      {{2014, 5, 5, 9, 3, 7, 0}, {27, 4, 2014}, 7, true},
      // Calendar days across a leap day and a year end; the start's time of
      // day plays no part (one second after midnight is a whole day on).
      {{2024, 3, 1, 0, 0, 1, 0}, {29, 2, 2024}, 1, false},
      {{2024, 3, 1, 0, 0, 1, 0}, {28, 2, 2024}, 1, true},
      {{2023, 3, 1, 23, 59, 59, 0}, {28, 2, 2023}, 1, false},
      {{2015, 1, 1, 0, 0, 0, 0}, {1, 1, 2014}, 365, false},
      {{2015, 1, 1, 0, 0, 0, 0}, {31, 12, 2013}, 365, true},
      {{2001, 1, 1, 0, 0, 0, 0}, {1, 1, 2000}, 365, true},  // 2000 has 366 days
      // A date after the start (a clock set wrong) never waits.
      {{2014, 5, 5, 9, 3, 7, 0}, {1, 1, 2030}, 1, false},
      // 0 or below: no age limit.
      {{2014, 5, 5, 9, 3, 7, 0}, {1, 1, 1980}, 0, false},
      {{2014, 5, 5, 9, 3, 7, 0}, {1, 1, 1980}, -3, false},
  };
  for (const Case& c : cases) {
    settings.max_age = c.max_age;
    const OutboundEntry entry = DatedEntry({2, 241, 10, 0}, c.date);
    LocalDates dates;
    EXPECT_EQ(IsStale(settings, c.start, dates, entry), c.stale)
        << c.date.day << "." << c.date.month << "." << c.date.year << " max_age " << c.max_age;
  }
}

TEST_F(LogTest, StaleNoticeWithTheOptionOnly) {
  settings.max_age = 7;
  StaleNotice(Log(false), DatedEntry({2, 241, 10, 0}, {3, 4, 2014}));
  EXPECT_FALSE(test::Exists(settings.log_file));

  StaleNotice(Log(), DatedEntry({2, 241, 10, 0}, {28, 4, 2014}));  // exactly 7 days
  EXPECT_FALSE(test::Exists(settings.log_file));
  StaleNotice(Log(), DatedEntry({2, 241, 10, 0}, {3, 4, 2014}));
  StaleNotice(Log(), DatedEntry({65535, 32768, 40000, 12}, {27, 4, 2014}));
  EXPECT_EQ(
      Logged(),
      "*  5 Mai  9: 3: 7 QUORVEL Outbound of 2:241/10.0 waiting since 03.04.2014\r\n"
      "*  5 Mai  9: 3: 7 QUORVEL Outbound of 65535:32768/40000.12 waiting since 27.04.2014\r\n");
}

// A flow file renewed yesterday by a tosser that appended to it, listing a
// bundle of 40 days: the age and the notice are the bundle's.
TEST_F(LogTest, StaleByTheWaitingAgeNotTheRowsDate) {
  settings.max_age = 7;
  OutboundEntry entry = DatedEntry({2, 241, 10, 0}, {4, 5, 2014});
  entry.waiting_since = DatedEntry({2, 241, 10, 0}, {26, 3, 2014}).waiting_since;
  LocalDates dates;
  EXPECT_EQ(WaitingDays({2014, 5, 5, 9, 3, 7, 0}, dates, entry), 40);
  EXPECT_TRUE(IsStale(settings, {2014, 5, 5, 9, 3, 7, 0}, dates, entry));
  StaleNotice(Log(), entry);
  EXPECT_EQ(Logged(),
            "*  5 Mai  9: 3: 7 QUORVEL Outbound of 2:241/10.0 waiting since 26.03.2014\r\n");
}

TEST_F(LogTest, OversizeTellsTheLimitOfItsKindWithoutTheOption) {
  settings.max_size_node = 100;
  settings.max_size_nonode = 10;
  EXPECT_FALSE(IsOversize(settings, EntryOf({2, 241, 10, 0}, 100)));
  EXPECT_TRUE(IsOversize(settings, EntryOf({2, 241, 10, 0}, 101)));
  EXPECT_FALSE(IsOversize(settings, EntryOf({2, 241, 10, 1}, 10)));
  EXPECT_TRUE(IsOversize(settings, EntryOf({2, 241, 10, 1}, 11)));
}

}  // namespace
}  // namespace quorvel
