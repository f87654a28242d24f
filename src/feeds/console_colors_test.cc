// SPDX-License-Identifier: MIT
#include "feeds/console_colors.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

TEST(ConsoleColorsTest, ColoursAreThoseOfTheAnsiFile) {
  const struct {
    const char* what;
    const char* codes[4];  // background, frame, highlight, text as the color line gives
    ConsoleColors frame, text, highlight;
  } cases[] = {
      // Bold from the first line turns 30-37 into the bright colours.
      {"the example", {"40", "33;40", "36;40", "37;40"}, {6, 0, true}, {7, 0, true}, {3, 0, true}},
      {"blue background",
       {"44", "31;44", "32;44", "30;44"},
       {4, 1, true},
       {0, 1, true},
       {2, 1, true}},
      {"bright codes and a reset",
       {"40", "93;40", "0;36", "22;35"},
       {14, 0, true},
       {5, 0, false},
       {3, 0, false}},
      // No color line: "ESC[m" and "ESC[0;1;;m" are resets (an empty
      // parameter is 0), so everything is light grey on black.
      {"no color line", {"", ";", ";", ";"}, {7, 0, false}, {7, 0, false}, {7, 0, false}},
      {"unknown codes change nothing",
       {"40", "5;33;x;999", "1234;36", ";7"},
       {6, 0, true},
       {7, 0, false},
       {3, 0, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Settings s;
    s.ansi_background = c.codes[0];
    s.ansi_frame_color = c.codes[1];
    s.ansi_highlight_color = c.codes[2];
    s.ansi_text_color = c.codes[3];
    const PageColors colors = PageColorsOf(s);
    auto same = [](const ConsoleColors& a, const ConsoleColors& b) {
      return a.foreground == b.foreground && a.background == b.background && a.bold == b.bold;
    };
    EXPECT_TRUE(same(colors.frame, c.frame))
        << colors.frame.foreground << " " << colors.frame.background << " " << colors.frame.bold;
    EXPECT_TRUE(same(colors.text, c.text))
        << colors.text.foreground << " " << colors.text.background << " " << colors.text.bold;
    EXPECT_TRUE(same(colors.highlight, c.highlight))
        << colors.highlight.foreground << " " << colors.highlight.background << " "
        << colors.highlight.bold;
  }
  ConsoleColors yellow{6, 0, true};
  EXPECT_EQ(yellow.shown(), 14);
  EXPECT_EQ(ConsoleColorHex(14), "#FFFF55");
  EXPECT_EQ(ConsoleColorHex(4), "#AA0000");
  EXPECT_EQ(ConsoleColorHex(1), "#0000AA");
}

}  // namespace
}  // namespace quorvel
