// SPDX-License-Identifier: MIT
#include "view/live_frame.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvel {
namespace {

TEST(ScrolledTop, MovesByLinesAndPagesAndStaysOnTheLastPage) {
  // 50 lines, 20 of them shown: the last page starts at line 30.
  const struct {
    size_t top;
    Key key;
    size_t moved;
  } cases[] = {
      {0, Key::kDown, 1},      {0, Key::kUp, 0},         {5, Key::kUp, 4},
      {0, Key::kPageDown, 19}, {19, Key::kPageDown, 30}, {30, Key::kDown, 30},
      {25, Key::kPageUp, 6},   {6, Key::kPageUp, 0},     {17, Key::kHome, 0},
      {0, Key::kEnd, 30},      {45, Key::kOther, 30},    {3, Key::kQuit, 3},
  };
  for (const auto& c : cases) EXPECT_EQ(ScrolledTop(c.top, c.key, 50, 20), c.moved) << c.top;
  // A screen that fits shows from its first line.
  EXPECT_EQ(ScrolledTop(4, Key::kEnd, 10, 20), 0u);
}

ScreenBuffer Lines(int count) {
  ScreenBuffer screen(false, false);
  for (int k = 1; k <= count; ++k) {
    screen.Write("line " + std::to_string(k));
    screen.LineEnd();
  }
  screen.LineEnd();
  return screen;
}

TEST(FrameBytes, DrawsTheTimeThePartThatFitsAndTheStatusLine) {
  const ScreenBuffer screen = Lines(10);
  EXPECT_EQ(UsedLines(screen), 10u);
  LiveFrame frame{"12:34:56", {}};
  EXPECT_EQ(FrameBytes(screen, 7, {5, 80}, frame),
            "\x1b[1;1H12:34:56\x1b[K"
            "\x1b[2;1Hline 8\x1b[K"
            "\x1b[3;1Hline 9\x1b[K"
            "\x1b[4;1Hline 10\x1b[K"
            "\x1b[5;1H\x1b[K");
  frame.status = {"cannot list a: Permission denied", "cannot read b\x1b: EIO"};
  EXPECT_EQ(ScreenRows({5, 80}, frame), 3u);
  EXPECT_EQ(FrameBytes(screen, 0, {4, 20}, frame),
            "\x1b[1;1H12:34:56\x1b[K"
            "\x1b[2;1Hline 1\x1b[K"
            "\x1b[3;1Hline 2\x1b[K"
            "\x1b[4;1Hcannot list a: Permi\x1b[K");
}

TEST(FrameBytes, ColoursEachLineAndClearsInTheTerminalsOwn) {
  ScreenBuffer screen(false, true);
  screen.SetColor(kLightBlue);
  screen.Write("x");
  EXPECT_EQ(FrameBytes(screen, 0, {2, 80}, {"00:00:01", {}}),
            "\x1b[1;1H\x1b[97m00:00:01\x1b[0m\x1b[K"
            "\x1b[2;1H\x1b[94mx\x1b[0m\x1b[K");
}

}  // namespace
}  // namespace quorvel
