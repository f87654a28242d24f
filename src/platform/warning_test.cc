// SPDX-License-Identifier: MIT
#include "platform/warning.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "support/memory_console.h"

namespace quorvel {
namespace {

// The line goes through the screen, which places it; the screen's line is
// neither ended nor moved, so standard output stays as without it.
TEST(WarnCannot, HandsTheLineToTheScreenAndLeavesTheScreensLine) {
  MemoryConsole screen;
  screen.Write("| Fileaccess denied");
  screen.MoveToColumn(1);
  WarnCannot(screen, "read", "out/00f1000a.flo", EACCES);
  EXPECT_EQ(screen.error_lines, "quorvel: cannot read out/00f1000a.flo: Permission denied\n");
  EXPECT_EQ(screen.Row(), 1);
  EXPECT_EQ(screen.Column(), 1);
  EXPECT_EQ(screen.Text(), "| Fileaccess denied");
}

TEST(Warnings, NameEachFileOnceAVerb) {
  MemoryConsole screen;
  Warnings warnings(screen);
  EXPECT_FALSE(warnings.any());
  warnings.Cannot("list", "out", EACCES);
  warnings.Cannot("list", "out", EIO);
  warnings.Cannot("append to", "out", EACCES);
  EXPECT_TRUE(warnings.any());
  EXPECT_EQ(screen.error_lines,
            "quorvel: cannot list out: Permission denied\n"
            "quorvel: cannot append to out: Permission denied\n");
}

}  // namespace
}  // namespace quorvel
