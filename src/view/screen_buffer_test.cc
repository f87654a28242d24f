// SPDX-License-Identifier: MIT
#include "view/screen_buffer.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvel {
namespace {

std::string Shown(const ScreenBuffer& screen, size_t line, size_t columns = 80) {
  std::string out;
  int current = -1;
  AppendLineBytes(screen.lines()[line], columns, screen.ShowsUtf8(), screen.color(), &current,
                  &out);
  return out;
}

TEST(ScreenBuffer, KeepsTheScreenAsATerminalShowsIt) {
  ScreenBuffer screen(true, false);
  screen.Write("Searching pointlist");
  screen.MoveToColumn(10);
  screen.Write("Name");  // an overwrite, as the pointlist search does
  screen.MoveToColumn(25);
  screen.Write("\xe4\x1b");  // code page 437 and a control byte
  screen.LineEnd();
  screen.Write("Z\xc3\xbcrich");  // UTF-8 as it is
  ASSERT_EQ(screen.lines().size(), 2u);
  EXPECT_EQ(Shown(screen, 0), "SearchingNamentlist     \xce\xa3\xe2\x86\x90");
  EXPECT_EQ(Shown(screen, 1), "Z\xc3\xbcrich");
  EXPECT_EQ(Shown(screen, 0, 4), "Sear");
  EXPECT_EQ(screen.Column(), 7);

  screen.Clear();
  EXPECT_EQ(screen.lines().size(), 1u);
  EXPECT_EQ(Shown(screen, 0), "");
}

// On a UTF-8 screen a wide character takes two columns and a combining
// one none, as the terminal shows them.
TEST(ScreenBuffer, CountsColumnsByDisplayWidth) {
  ScreenBuffer screen(true, false);
  screen.Write("日本x");  // 日本x
  EXPECT_EQ(screen.Column(), 6);
  screen.MoveToColumn(2);
  screen.Write("a");  // over the second half of 日
  EXPECT_EQ(Shown(screen, 0), " a本x");
  screen.LineEnd();
  screen.Write("Café|");
  EXPECT_EQ(screen.Column(), 6);
  EXPECT_EQ(Shown(screen, 1), "Café|");
  EXPECT_EQ(Shown(screen, 1, 3), "Caf");
  screen.MoveToColumn(4);
  screen.Write("e");  // the accent goes with the character it stood on
  EXPECT_EQ(Shown(screen, 1), "Cafe|");
  screen.LineEnd();
  screen.Write("ab日");
  EXPECT_EQ(Shown(screen, 2, 3), "ab ") << "a wide character cut by the terminal's width";
}

TEST(ScreenBuffer, SwitchesColoursWhereTheyChange) {
  ScreenBuffer screen(false, true);
  screen.SetColor(kWhite);
  screen.Write("ab");
  screen.SetColor(kRed);
  screen.Write("c");
  EXPECT_EQ(Shown(screen, 0), "\x1b[97mab\x1b[31mc");
  ScreenBuffer plain(false, false);
  plain.SetColor(kRed);
  plain.Write("c\xb3");
  EXPECT_EQ(Shown(plain, 0), "c\xb3");
}

TEST(ScreenBuffer, KeepsTheLinesForStandardErrorAsFailures) {
  ScreenBuffer screen(false, false);
  screen.Write("row");
  screen.WriteErrorLine("quorvel: cannot list outbound: Permission denied\n");
  EXPECT_EQ(screen.failures(), std::vector<std::string>{"cannot list outbound: Permission denied"});
  EXPECT_EQ(Shown(screen, 0), "row");
}

}  // namespace
}  // namespace quorvel
