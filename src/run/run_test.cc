// SPDX-License-Identifier: MIT
#include "run/run.h"

#include <gtest/gtest.h>

#include "platform/memory_console.h"
#include "platform/timing.h"
#include "support/fixture.h"

namespace quorvel {
namespace {

struct RunFixture {
  MemoryConsole console;
  CountingTiming timing;
  FixedClock clock{LocalTime{2026, 12, 22, 9, 3, 7, 0}};
  test::TempDir dir;

  int Run(const std::vector<std::string>& args, const std::string& config) {
    test::WriteFile(dir.Path("quorvel.cfg"), config);
    RunEnvironment env{console, timing, clock, dir.Path("quorvel.cfg"), {}, {}};
    return RunProgram(args, env);
  }
};

TEST(Run, ColoursOfTitleInformationAndExit) {
  RunFixture f;
  int code = f.Run({"ohne"}, "zonepath(" + f.dir.Path("none") + ")name\"Z\"end\r\n");
  EXPECT_EQ(code, 0);
  EXPECT_EQ(f.console.clears, 1);
  EXPECT_EQ(f.console.Line(1).substr(0, 10), "* Quorvel ");
  EXPECT_EQ(f.console.ColorAt(1, 1), 12);
  EXPECT_EQ(f.console.Line(1).size(), 76u);
  EXPECT_EQ(f.console.Line(3), "Outboundpfade : ");
  EXPECT_EQ(f.console.ColorAt(3, 1), 15);
  EXPECT_EQ(f.console.ColorAt(4, 40), 9) << "the paths in light blue";
  EXPECT_EQ(f.console.ColorAt(5, 1), 15);
  EXPECT_EQ(f.console.ColorAt(5, 16), 9) << "the output name in light blue";
  EXPECT_EQ(f.console.color(), 7) << "the exit colour";
}

TEST(Run, BadCommandSoundsTheToneFirst) {
  RunFixture f;
  EXPECT_EQ(f.Run({}, ""), 2);
  EXPECT_EQ(f.timing.tones, 1);
  EXPECT_EQ(f.timing.last_tone_hz, 1000);
  EXPECT_EQ(f.timing.waited_ms, 500);
  EXPECT_EQ(f.console.ColorAt(3, 2), 15);
  EXPECT_EQ(f.console.color(), 7);
}

TEST(Run, HelpIsInLightRedThenWhite) {
  RunFixture f;
  EXPECT_EQ(f.Run({"/?"}, ""), 0);
  EXPECT_EQ(f.console.Line(3), "Hilfe zu Quorvel :  ****  Quorvel-Help :");
  EXPECT_EQ(f.console.ColorAt(3, 1), 12);
  EXPECT_EQ(f.console.ColorAt(5, 2), 15);
}

TEST(Run, EveryNodelistLineCostsASecond) {
  RunFixture f;
  EXPECT_EQ(f.Run({"?"}, "nodelist a\r\nnodelist b\r\n"), 0);
  EXPECT_EQ(f.timing.waits, 2);
  EXPECT_EQ(f.timing.waited_ms, 2000);
}

}  // namespace
}  // namespace quorvel
