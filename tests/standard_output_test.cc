// SPDX-License-Identifier: MIT
// Standard output is checked: a screen or an answer that could not be
// written (a full disk, a closed descriptor) is told on standard error and
// changes the exit code, while a reader that has gone (| head -1) is no
// failure.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "support/fixture.h"

namespace quorvel::test {
namespace {

/// A run that goes well: one packet, no log file (so the totals lines stand
/// on the screen).
void BuildRun(const TempDir& dir) {
  WriteFile(dir.Path("quorvel.cfg"), "mainzone 2\r\nzonepath(outbound)name\"Zone 2\"end\r\n");
  WriteFile(dir.Path("outbound/00f1000a.out"), std::string(100, 'p'));
}

std::string Told(int error) {
  return "quorvel: cannot write standard output: " + std::string(strerror(error)) + "\n";
}

TEST(StandardOutput, AFailedWriteIsToldAndChangesTheExitCode) {
  using Output = RunOptions::Output;
  struct Case {
    std::vector<std::string> args;
    Output output;
    int exit_code;
    std::string err;
  };
  const Case cases[] = {
      {{"stat"}, Output::kFull, 1, Told(ENOSPC)},
      {{"stat"}, Output::kClosed, 1, Told(EBADF)},
      {{"stat"}, Output::kReaderGone, 0, ""},
      {{"--check"}, Output::kFull, 3, Told(ENOSPC)},
      {{"--check"}, Output::kClosed, 3, Told(EBADF)},
      {{"--check"}, Output::kReaderGone, 0, ""},
      {{"--dump-config"}, Output::kFull, 2, Told(ENOSPC)},
      {{"--dump-config"}, Output::kReaderGone, 0, ""},
      {{"--version"}, Output::kFull, 1, Told(ENOSPC)},
      {{"--version"}, Output::kClosed, 1, Told(EBADF)},
      {{"--version"}, Output::kReaderGone, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " to " + std::to_string(static_cast<int>(c.output)));
    TempDir dir;
    BuildRun(dir);
    RunOptions options;
    options.standard_output = c.output;
    RunOutput r = RunGuarded(c.args, dir.root, options);
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_EQ(r.err, c.err);
    if (c.args[0] == "stat") {
      // The run goes on and publishes as usual; no screen text lands in a
      // file that took the closed descriptor's place.
      const std::string table = ReadFile(dir.Path("stat.ASC"));
      EXPECT_NE(table.find("2:241/10.0"), std::string::npos);
      EXPECT_EQ(table.find("Outboundpfade"), std::string::npos);
      EXPECT_EQ(table.find("Quorvel - What"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace quorvel::test
