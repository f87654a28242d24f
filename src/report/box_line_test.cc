// SPDX-License-Identifier: MIT
#include "report/box_line.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "config/settings.h"
#include "report/table_test_support.h"
#include "support/memory_console.h"

namespace quorvel {
namespace {

using test::ColourSettings;

const std::string kFrame = "\x1b[33;40m";
const std::string kText = "\x1b[37;40m";
const std::string kHighlight = "\x1b[36;40m";

/// A screen that keeps every piece written to it, and shows UTF-8 when asked.
struct PieceConsole : MemoryConsole {
  void Write(std::string_view text) override {
    pieces.emplace_back(text);
    MemoryConsole::Write(text);
  }
  bool ShowsUtf8() const override { return utf8; }
  std::vector<std::string> pieces;
  bool utf8 = false;
};

std::string Ansi(const BoxLine& line) {
  std::string out;
  line.AppendAnsi(out, AnsiSwitches(ColourSettings()));
  return out;
}

TEST(BoxLineTest, OneLineThreeWays) {
  BoxLine line;
  line.Add(SpanRole::kFrame, "\xB3 ")
      .Add(SpanRole::kText, "Total:")
      .Add(SpanRole::kText, " 12")
      .Add(SpanRole::kHighlight, "!")
      .PadTo(15)
      .Add(SpanRole::kFrame, "\xB3");
  EXPECT_EQ(line.width(), 16u);
  // Spans of one role next to each other are one span.
  EXPECT_EQ(line.spans(), 4u);
  EXPECT_EQ(line.Plain(), "\xB3 Total: 12!   \xB3");
  // The file's lines begin and end in the frame colour; a switch stands
  // only where the colour changes; the blanks take the colour before them.
  EXPECT_EQ(Ansi(line), "\xB3 " + kText + "Total: 12" + kHighlight + "!   " + kFrame + "\xB3");
  PieceConsole screen;
  WriteScreenLine(screen, line);
  EXPECT_EQ(screen.pieces, std::vector<std::string>{line.Plain()});
  EXPECT_EQ(screen.Line(1), line.Plain());
  EXPECT_EQ(screen.Row(), 2);
}

// A row's line is kept from row to row: a cleared line keeps nothing of
// the longer one before it, in any of its three forms.
TEST(BoxLineTest, AClearedLineIsAsANewOne) {
  auto build = [](BoxLine& line, std::string_view name) {
    line.Add(SpanRole::kFrame, "\xB3")
        .Add(SpanRole::kText, " 2:241/10.0")
        .Fit(SpanRole::kName, name, 12, 12)
        .Add(SpanRole::kFrame, "\xB3");
  };
  BoxLine kept;
  build(kept, "A_Name_Longer_Than_Its_Column");
  kept.Add(SpanRole::kHighlight, "and more");
  kept.Clear();
  build(kept, "Short");
  BoxLine fresh;
  build(fresh, "Short");
  EXPECT_EQ(kept.width(), fresh.width());
  EXPECT_EQ(kept.spans(), fresh.spans());
  EXPECT_EQ(kept.Plain(), fresh.Plain());
  EXPECT_EQ(Ansi(kept), Ansi(fresh));
  PieceConsole kept_screen, fresh_screen;
  kept.WriteScreen(kept_screen);
  fresh.WriteScreen(fresh_screen);
  EXPECT_EQ(kept_screen.pieces, fresh_screen.pieces);
  EXPECT_EQ(kept_screen.pieces,
            (std::vector<std::string>{"\xB3 2:241/10.0", "Short       ", "\xB3"}));
}

TEST(BoxLineTest, PaddingOnlyUpToTheWidthAndNeverCutting) {
  BoxLine wide;
  wide.Add(SpanRole::kText, "0123456789").PadTo(4);
  EXPECT_EQ(wide.Plain(), "0123456789");
  BoxLine empty;
  empty.PadTo(3);
  EXPECT_EQ(empty.Plain(), "   ");
  EXPECT_EQ(Ansi(empty), "   ");
}

TEST(BoxLineTest, TheFrameColourIsSetAgainAfterAName) {
  BoxLine row;
  row.Add(SpanRole::kFrame, "\xB3")
      .Add(SpanRole::kText, " 2:241/10.0")
      .Fit(SpanRole::kName, "Some_BBS", 10, 0)
      .Add(SpanRole::kFrame, "\xB3");
  EXPECT_EQ(row.Plain(), "\xB3 2:241/10.0Some_BBS  \xB3");
  EXPECT_EQ(Ansi(row), "\xB3" + kText + " 2:241/10.0" + kFrame + "Some_BBS  " + kFrame + "\xB3");
}

TEST(BoxLineTest, OutsideTextsFitByteWiseInFilesAndColumnWiseOnTheScreen) {
  const std::string name = "J\xC3\xB6rg M\xC3\xBCller";  // 11 characters, 13 bytes
  const struct {
    size_t width;
    std::string file;         // the display files' bytes
    std::string utf8_screen;  // what a UTF-8 screen is given
  } cases[] = {
      {13, name, name + "  "},
      {15, name + "  ", name + "    "},
      {8, "J\xC3\xB6rg M\xC3",
       "J\xC3\xB6rg M\xC3\xBC"
       "l"},
  };
  for (const auto& c : cases) {
    BoxLine line;
    line.Add(SpanRole::kFrame, "\xB3")
        .Fit(SpanRole::kHighlight, name, c.width, 0)
        .Add(SpanRole::kFrame, "\xB3");
    EXPECT_EQ(line.width(), c.width + 2);
    EXPECT_EQ(line.Plain(), "\xB3" + c.file + "\xB3") << c.width;
    EXPECT_EQ(Ansi(line), "\xB3" + kHighlight + c.file + kFrame + "\xB3") << c.width;
    // The outside text is a piece of its own on the screen.
    PieceConsole screen;
    screen.utf8 = true;
    line.WriteScreen(screen);
    EXPECT_EQ(screen.pieces, (std::vector<std::string>{"\xB3", c.utf8_screen, "\xB3"})) << c.width;
  }
}

TEST(BoxLineTest, AUtf8ScreenLeavesOutHalfACharacterOfTheFieldsCut) {
  // "Jörg Mü" cut to a field of 8 bytes where it was read: the ü lost its
  // second byte. The files keep the bytes; a UTF-8 screen drops the half.
  const std::string cut = "J\xC3\xB6rg M\xC3";
  BoxLine line;
  line.Fit(SpanRole::kName, cut, 8, 8);
  EXPECT_EQ(line.Plain(), cut);
  PieceConsole utf8;
  utf8.utf8 = true;
  line.WriteScreen(utf8);
  EXPECT_EQ(utf8.pieces, std::vector<std::string>{"J\xC3\xB6rg M  "});
  // Read with another field, the same bytes were not cut there.
  BoxLine uncut;
  uncut.Fit(SpanRole::kName, cut, 8, 31);
  PieceConsole other;
  other.utf8 = true;
  uncut.WriteScreen(other);
  EXPECT_NE(other.pieces, utf8.pieces);
}

TEST(BoxLineTest, ScreenTakesAnyRangeOfSpans) {
  BoxLine line;
  line.Add(SpanRole::kFrame, "\xB3").Add(SpanRole::kText, " a").Fit(SpanRole::kName, "n", 3, 0);
  line.Add(SpanRole::kFrame, "\xB3").Add(SpanRole::kText, "b").Add(SpanRole::kFrame, "\xB3");
  PieceConsole screen;
  line.WriteScreen(screen, 0, 2);
  line.WriteScreen(screen, 2, 3);
  line.WriteScreen(screen, 3);
  EXPECT_EQ(screen.pieces, (std::vector<std::string>{"\xB3 a", "n  ",
                                                     "\xB3"
                                                     "b\xB3"}));
  EXPECT_EQ(screen.Line(1), line.Plain());
  EXPECT_EQ(line.Plain(),
            "\xB3 an  \xB3"
            "b\xB3");
}

}  // namespace
}  // namespace quorvel
