// SPDX-License-Identifier: MIT
#include "platform/timing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "support/fixture.h"
#include "support/memory_console.h"

namespace quorvel {
namespace {

/// An in-memory screen that says it is a terminal.
struct TerminalMemoryConsole : MemoryConsole {
  bool IsTerminal() const override { return true; }
};

TEST(SystemTiming, ToneRingsTheBellOnlyOnATerminal) {
  TerminalMemoryConsole terminal;
  SystemTiming on_terminal(terminal);
  on_terminal.Tone(1000, 0);
  EXPECT_EQ(1, terminal.bells);
  EXPECT_GE(terminal.flushes, 1);

  MemoryConsole plain;
  SystemTiming on_pipe(plain);
  on_pipe.Tone(1000, 0);
  EXPECT_EQ(0, plain.bells);
}

TEST(SystemTiming, WaitShowsTheScreenBeforeItSleeps) {
  // Whatever stands on the screen is seen during the wait, not after it.
  MemoryConsole console;
  SystemTiming timing(console);
  console.Write("waiting");
  timing.Wait(1);
  EXPECT_EQ(console.flushes, 1);
  EXPECT_EQ(console.shown, "waiting");
}

TEST(ToLocalTime, FollowsTheTimeZone) {
  // 1998-01-30 23:30:15 UTC.
  const long long t = 886203015;
  struct Case {
    const char* tz;
    LocalTime expected;
  };
  const Case cases[] = {
      {"UTC0", {1998, 1, 30, 23, 30, 15, 0}},
      {"EET-2", {1998, 1, 31, 1, 30, 15, 7200}},
      {"EST5", {1998, 1, 30, 18, 30, 15, -18000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tz);
    test::ScopedTimeZone zone(c.tz);
    LocalTime got = ToLocalTime(t);
    EXPECT_EQ(c.expected.year, got.year);
    EXPECT_EQ(c.expected.month, got.month);
    EXPECT_EQ(c.expected.day, got.day);
    EXPECT_EQ(c.expected.hour, got.hour);
    EXPECT_EQ(c.expected.minute, got.minute);
    EXPECT_EQ(c.expected.second, got.second);
    EXPECT_EQ(c.expected.utc_offset_seconds, got.utc_offset_seconds);
  }
}

TEST(LocalDates, GiveTheDatesOfToLocalTime) {
  std::optional<std::string> saved;
  if (const char* tz = getenv("TZ")) saved = tz;
  // Times in walk order around midnights and the changes to and from
  // summer time of 2021 (28 March, 31 October in Central Europe; 14 March,
  // 7 November in New York), each compared with a conversion of its own.
  const long long base[] = {1616886000, 1616889600, 1635634800, 1635642000, 1615705200,
                            1636264800, 1617458400, 1632578400, 886203015};
  for (const char* tz : {"UTC0", "CET-1CEST,M3.5.0,M10.5.0/3", "EST5EDT,M3.2.0,M11.1.0",
                         "NZST-12NZDT,M9.5.0,M4.1.0/3"}) {
    SCOPED_TRACE(tz);
    setenv("TZ", tz, 1);
    tzset();
    LocalDates dates;
    for (long long b : base) {
      for (long long step : {-90000LL, -7201LL, -3600LL, -1LL, 0LL, 1LL, 3599LL, 3600LL, 7200LL,
                             43200LL, 86399LL, 86400LL, 90000LL}) {
        const long long t = b + step;
        const LocalTime want = ToLocalTime(t);
        const LocalTime got = dates.DateOf(t);
        ASSERT_EQ(want.year, got.year) << t;
        ASSERT_EQ(want.month, got.month) << t;
        ASSERT_EQ(want.day, got.day) << t;
      }
    }
  }
  if (saved)
    setenv("TZ", saved->c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

}  // namespace
}  // namespace quorvel
