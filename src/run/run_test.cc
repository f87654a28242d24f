// SPDX-License-Identifier: MIT
#include "run/run.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "platform/timing.h"
#include "support/counting_timing.h"
#include "support/fixture.h"
#include "support/memory_console.h"

namespace quorvel {
namespace {

struct RunFixture {
  MemoryConsole console;
  CountingTiming timing;
  FixedClock clock{LocalTime{2026, 12, 22, 9, 3, 7, 0}};
  test::TempDir dir;

  int Run(const std::vector<std::string>& args, const std::string& config) {
    test::WriteFile(dir.Path("quorvel.cfg"), config);
    RunEnvironment env{console, timing, clock, dir.Path("quorvel.cfg"), open_flow_file, {}};
    return RunProgram(args, env);
  }

  LineReaderOpener open_flow_file;  // empty: the real open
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

TEST(Run, FlowFileThatStaysUnreadableEndsTheRun) {
  // Through all its waiting cycles the flow file cannot be opened: the run
  // ends with exit code 1 and the stderr line, the previous display files
  // stay, no totals are logged and no JSON report is written.
  RunFixture f;
  const std::string out = f.dir.Path("outbound");
  test::WriteFile(out + "/00F1000A.OUT", "packet");
  test::WriteFile(out + "/00F1000B.FLO", "");
  test::WriteFile(f.dir.Path("stat.ASC"), "old ASC");
  test::WriteFile(f.dir.Path("stat.ANS"), "old ANS");
  f.open_flow_file = [](const std::string&, LineReader*) { return OpenResult{EACCES}; };
  const int code =
      f.Run({f.dir.Path("stat"), "-m"}, "mainzone 2\r\nzonepath(" + out +
                                            ")name\"Z\"end\r\nlog_file " + f.dir.Path("q.log") +
                                            "\r\njson_file " + f.dir.Path("q.json") + "\r\n");
  const std::string& err = f.console.error_lines;
  EXPECT_EQ(code, 1);
  EXPECT_EQ(err, "quorvel: cannot read " + out + "/00F1000B.FLO: " + strerror(EACCES) + "\n");
  EXPECT_EQ(f.timing.waited_ms, 40000);
  EXPECT_EQ(test::ReadFile(f.dir.Path("stat.ASC")), "old ASC");
  EXPECT_EQ(test::ReadFile(f.dir.Path("stat.ANS")), "old ANS");
  EXPECT_FALSE(test::Exists(f.dir.Path("q.log")));
  EXPECT_FALSE(test::Exists(f.dir.Path("q.json")));
  EXPECT_EQ(f.console.color(), 7);
  // The last waiting frame stays whole on its line (the message waits for
  // its end).
  int frame_row = 0;
  for (int row = 1; row <= static_cast<int>(f.console.rows.size()); ++row)
    if (f.console.Line(row).find("Fileaccess denied") != std::string::npos) frame_row = row;
  ASSERT_GT(frame_row, 0);
  EXPECT_EQ(f.console.Line(frame_row), "- Fileaccess denied (Network?) * waiting for  0.25 ms !");
}

TEST(Run, EveryNodelistLineCostsASecond) {
  RunFixture f;
  EXPECT_EQ(f.Run({"?"}, "nodelist a\r\nnodelist b\r\n"), 0);
  EXPECT_EQ(f.timing.waits, 2);
  EXPECT_EQ(f.timing.waited_ms, 2000);
}

}  // namespace
}  // namespace quorvel
