// SPDX-License-Identifier: MIT
#include "platform/timing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "platform/memory_console.h"
#include "support/fixture.h"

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

}  // namespace
}  // namespace quorvel
