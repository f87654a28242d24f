// SPDX-License-Identifier: MIT
#include "text/screen_text.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>

#include "text/cp437.h"
#include "text/display_width.h"

namespace quorvel {
namespace {

std::string Shown(std::string_view text, bool utf8) {
  std::string bytes;
  AppendScreenBytes(ScreenCharacters(text, utf8), utf8, &bytes);
  return bytes;
}

// One test of well-formed UTF-8 for the screen, the paths in the reports
// and the fields the table reads.
TEST(ScreenText, WellFormedUtf8) {
  const struct {
    std::string_view text;
    bool utf8, multibyte;
  } cases[] = {
      {"", true, false},
      {"plain ASCII\x01\x7f", true, false},
      {"Gr\xc3\xbc\xc3\x9f", true, true},
      {"\xe2\x82\xac \xf0\x9f\x93\xa8 \xf4\x8f\xbf\xbf", true, true},  // 3 and 4 bytes, U+10FFFF
      {"\x81 code page 437", false, false},
      {"\xc0\xaf", false, false},          // overlong "/"
      {"\xe0\x80\xaf", false, false},      // overlong in three bytes
      {"\xf0\x8f\xbf\xbf", false, false},  // overlong in four bytes
      {"\xed\xa0\x80", false, false},      // a surrogate
      {"\xf4\x90\x80\x80", false, false},  // above U+10FFFF
      {"ends in \xc3", false, false},      // cut short
      {"\xc3(", false, false},             // no continuation
      {"\xf5\x80\x80\x80", false, false},  // no such lead byte
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsUtf8(c.text), c.utf8) << c.text;
    EXPECT_EQ(IsMultibyteUtf8(c.text), c.multibyte) << c.text;
  }
}

TEST(ScreenText, WhatTheScreenShows) {
  struct Case {
    const char* what;
    std::string text;
    std::string utf8_screen;
    std::string plain_screen;
    size_t utf8_columns;
  };
  const Case cases[] = {
      {"plain text", "Zone 2", "Zone 2", "Zone 2", 6},
      // Each byte that ends printable ASCII, alone among plain characters.
      {"DEL among ASCII",
       "a\x7f"
       "b",
       "a\u2302b", "a?b", 3},
      {"a blank and a tilde", " ~", " ~", " ~", 2},
      {"byte 31 among ASCII", "a\x1f", "a\u25bc", "a?", 2},
      {"byte 128 among ASCII", "a\x80", "a\u00c7", "a\x80", 2},
      {"code page 437", "M\x81ller \xB3", "M\u00fcller \u2502", "M\x81ller \xB3", 8},
      {"control bytes", std::string("a\x1b[2J\a\x01\x7f\x00z", 10),
       "a\u2190[2J\u2022\u263a\u2302 z", "a?[2J????z", 10},
      {"UTF-8 as it is", "\u00dcbersee \u2192 Z", "\u00dcbersee \u2192 Z",
       "\xc3\x9c"
       "bersee \xe2\x86\x92 Z",
       11},
      // The emoji is wide: two columns.
      {"four-byte UTF-8", "a\xF0\x9F\x98\x80\xC3\xBC", "a\xF0\x9F\x98\x80\xC3\xBC",
       "a\xF0\x9F\x98\x80\xC3\xBC", 4},
      {"control bytes in UTF-8", "\u00dc\x1b[2J", "\u00dc\u2190[2J", "\xc3\x9c?[2J", 5},
      // A UTF-8 terminal obeys U+009B as ESC [: each C1 control is "?", one
      // column, so that the row keeps its width.
      {"C1 controls in UTF-8", "Caf\u00e9\u009b2J\u009d0;T\u009c\u0080\u009f",
       "Caf\u00e9?2J?0;T???",
       "Caf\xc3\xa9\xc2\x9b"
       "2J\xc2\x9d"
       "0;T\xc2\x9c\xc2\x80\xc2\x9f",
       14},
      {"the characters beside the C1 block", "~\u00a0\u00ff", "~\u00a0\u00ff", "~\xc2\xa0\xc3\xbf",
       3},
      // Not valid UTF-8: read as code page 437.
      {"a lone continuation byte", "\xc3\x9c\x9c", "\u251c\u00a3\u00a3", "\xc3\x9c\x9c", 3},
      {"an overlong form", "\xc0\xaf", "\u2514\u00bb", "\xc0\xaf", 2},
      {"a surrogate", "\xed\xa0\x80", "\u03c6\u00e1\u00c7", "\xed\xa0\x80", 3},
      {"a cut sequence", "ab\xc3", "ab\u251c", "ab\xc3", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Shown(c.text, true), c.utf8_screen);
    EXPECT_EQ(Shown(c.text, false), c.plain_screen);
    EXPECT_EQ(ScreenColumns(c.text, true), c.utf8_columns);
    EXPECT_EQ(ScreenColumns(c.text, false), c.text.size());
    EXPECT_EQ(DisplayColumns(ScreenCharacters(c.text, true)), c.utf8_columns);
    for (bool utf8 : {true, false}) {
      std::string appended = "x";
      EXPECT_EQ(AppendScreenText(c.text, utf8, &appended), utf8 ? c.utf8_columns : c.text.size());
      EXPECT_EQ(appended, "x" + (utf8 ? c.utf8_screen : c.plain_screen));
    }
  }
}

TEST(ScreenText, FittingCountsColumns) {
  const std::string uber = "\u00dcber";  // 4 characters, 5 bytes
  EXPECT_EQ(FitToScreenColumns(uber, 6, true), uber + "  ");
  EXPECT_EQ(FitToScreenColumns(uber, 6, false), uber + " ");
  EXPECT_EQ(FitToScreenColumns(uber, 2, true), "\u00dcb") << "cut between characters";
  EXPECT_EQ(FitToScreenColumns("M\x81ller", 3, true), "M\x81l");
  // Code page 437 whose cut reads as UTF-8 ("\xe2\x90\x90" is U+2410):
  // the field still takes its columns.
  const std::string fitted = FitToScreenColumns("c\xe2\x90\x90,\x90", 5, true);
  EXPECT_EQ(fitted, "c\xe2\x90\x90,  ");
  std::string shown;
  EXPECT_EQ(AppendScreenText(fitted, true, &shown), 5u);
  EXPECT_EQ(RightAlignedToScreenColumns(uber, 6, true), "  " + uber);
  EXPECT_EQ(RightAlignedToScreenColumns(uber, 6, false), " " + uber);
  EXPECT_EQ(RightAlignedToScreenColumns(uber, 3, true), uber) << "a longer text whole";
}

// On a UTF-8 screen a wide character takes two columns, a combining or
// zero-width one none; a wide character that would cross the end of its
// field is left out and the field filled. Other screens count bytes.
TEST(ScreenText, FittingCountsDisplayWidth) {
  const std::string hub = "日本のハブ";  // 5 characters, 15 bytes
  const std::string accent = "Café";     // e and a combining accent
  const std::string zero = "A​B";      // a zero width space
  const struct {
    std::string text;
    size_t width;
    size_t columns;      // of the text
    std::string fitted;  // to `width`
  } cases[] = {
      {hub, 31, 10, hub + std::string(21, ' ')},
      {hub, 9, 10, "日本のハ "},
      {hub, 1, 10, " "},
      {accent, 5, 4, accent + " "},
      {accent, 4, 4, accent},
      {accent, 3, 4, "Caf"},
      {zero, 3, 2, zero + " "},
      {"ü日x", 3, 4, "ü日"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text + " to " + std::to_string(c.width));
    EXPECT_EQ(ScreenColumns(c.text, true), c.columns);
    std::string shown;
    EXPECT_EQ(AppendScreenText(c.text, true, &shown), c.columns);
    EXPECT_EQ(FitToScreenColumns(c.text, c.width, true), c.fitted);
    EXPECT_EQ(ScreenColumns(FitToScreenColumns(c.text, c.width, true), true), c.width);
    EXPECT_EQ(ScreenColumns(c.text, false), c.text.size());
    EXPECT_EQ(FitToScreenColumns(c.text, c.width, false).size(), c.width);
  }
  EXPECT_EQ(RightAlignedToScreenColumns(hub, 12, true), "  " + hub);
}

TEST(ScreenText, ByteOfAScreenColumn) {
  const std::string shown = "a日éb";  // columns: a 0, 日 1-2, é 3, b 4
  const size_t bytes[] = {0, 1, 4, 4, 7, 8, 8};
  for (size_t column = 0; column < std::size(bytes); ++column)
    EXPECT_EQ(ByteOfScreenColumn(shown, column, true), bytes[column]) << column;
  EXPECT_EQ(ByteOfScreenColumn("abc", 2, false), 2u);
}

// A field cut to its bytes: the half of a UTF-8 character that the cut
// left at its end is dropped; a field that is not full, or not UTF-8
// before that half, or whose last character is whole, stays as it is.
TEST(ScreenText, WholeCharactersDropTheHalfThatTheCutLeft) {
  const std::string x(29, 'x');
  const struct {
    const char* what;
    std::string field;
    size_t width;
    std::string whole;
  } cases[] = {
      {"half of a two-byte character", x + "a\xC3", 31, x + "a"},
      {"the first byte of three", x + "\xC3\xA9\xE2", 32, x + "\xC3\xA9"},
      {"two bytes of three", x + "\xE2\x82", 31, x},
      {"three bytes of four", std::string(28, 'x') + "\xF0\x9F\x98", 31, std::string(28, 'x')},
      {"UTF-8 before it", "Caf\xC3\xA9 " + std::string(24, 'x') + "\xC3", 31,
       "Caf\xC3\xA9 " + std::string(24, 'x')},
      {"a whole last character", x + "\xC3\xA9", 31, x + "\xC3\xA9"},
      {"a field that is not full", "Caf\xC3" + std::string(27, ' '), 31,
       "Caf\xC3" + std::string(27, ' ')},
      {"code page 437 before it", "M\x81ller" + std::string(24, 'x') + "\xC3", 31,
       "M\x81ller" + std::string(24, 'x') + "\xC3"},
      {"a code page 437 box character that is no lead byte", x + "a\xB3", 31, x + "a\xB3"},
      {"a longer field: its first bytes count", x + "a\xC3" + "zz", 31, x + "a"},
  };
  for (const auto& c : cases) EXPECT_EQ(WholeCharacters(c.field, c.width), c.whole) << c.what;
}

TEST(ScreenText, TextAsUtf8FollowsTheScreen) {
  EXPECT_EQ(TextAsUtf8("Caf\xC3\xA9 Nord"), "Caf\xC3\xA9 Nord");
  EXPECT_EQ(TextAsUtf8("M\x81ller"), "M\xC3\xBCller") << "code page 437";
  EXPECT_EQ(TextAsUtf8("plain"), "plain");
  const std::string cut = "Caf\xC3\xA9 " + std::string(24, 'x') + "\xC3";
  EXPECT_EQ(TextAsUtf8(cut, 31), "Caf\xC3\xA9 " + std::string(24, 'x'));
  EXPECT_EQ(TextAsUtf8(cut), Cp437TextToUtf8(cut)) << "without its field, not valid UTF-8";
}

// The screen bytes made in place, eight bytes of ASCII at a time, against
// the same text taken character by character and encoded one by one, on
// random texts of printable ASCII runs, controls, DEL, code page 437 bytes
// and UTF-8 sequences, at every length and offset of the eight-byte steps.
TEST(ScreenText, InPlaceBytesAgainstCharacterByCharacter) {
  const std::string pieces[] = {"a",
                                "Zone 2",
                                "        ",
                                "~",
                                " ",
                                "\x7f",
                                "\x01",
                                "\x1f",
                                "\t",
                                "\xb3",
                                "\xc4\xc4",
                                "\xda",
                                "\xff",
                                "\x80",
                                "\xc3\xa4",
                                "\xe2\x94\x82",
                                "\xf0\x9f\x98\x80",
                                "\xc2\x85"};
  std::mt19937 rng(437);
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    const int count = std::uniform_int_distribution<int>(0, 12)(rng);
    // Mostly ASCII, so that long runs meet the odd other byte.
    for (int k = 0; k < count; ++k) {
      const size_t pick = std::uniform_int_distribution<size_t>(0, std::size(pieces) * 3)(rng);
      text += pick < std::size(pieces) ? pieces[pick] : pieces[pick % 5];
    }
    bool printable = true;
    for (char b : text) printable = printable && b >= 32 && b < 127;
    for (bool utf8 : {false, true}) {
      SCOPED_TRACE(testing::PrintToString(text) + (utf8 ? " utf8" : " cp437"));
      std::string made = "<";
      const size_t columns = AppendScreenText(text, utf8, &made);
      EXPECT_EQ(std::string("<").append(Shown(text, utf8)), made);
      const std::u32string characters = ScreenCharacters(text, utf8);
      EXPECT_EQ(utf8 ? DisplayColumns(characters) : characters.size(), columns);
      if (printable) {
        EXPECT_EQ("<" + text, made);
      }
    }
  }
}

}  // namespace
}  // namespace quorvel
