// SPDX-License-Identifier: MIT
#include "text/display_width.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

TEST(DisplayWidth, CountsWideCharactersTwiceAndMarksNotAtAll) {
  const struct {
    char32_t c;
    int columns;
  } cases[] = {
      {U'A', 1},          {U'\u00fc', 1},  // ü
      {U'\u2500', 1},                      // a box line
      {U'\u263a', 1},                      // ☺, code page 437's byte 1
      {U'\u65e5', 2},                      // 日
      {U'\u30cf', 2},                      // ハ
      {U'\uac00', 2},                      // a Hangul syllable
      {U'\uff21', 2},                      // a fullwidth A
      {U'\U00020000', 2},                  // beyond the basic plane
      {U'\U0003fffd', 2},                  // unassigned, but in a wide plane
      {U'\U0001f600', 2},                  // an emoji
      {U'\u0301', 0},                      // a combining acute accent
      {U'\u20dd', 0},                      // an enclosing circle
      {U'\u200b', 0},                      // zero width space
      {U'\u200d', 0},                      // zero width joiner
      {U'\ufeff', 0},                      // zero width no-break space
      {U'\u1160', 0},                      // a Hangul vowel jamo
      {U'\u302a', 0},                      // a mark among the wide
      {U'\u00ad', 1},                      // the soft hyphen shows
      {U'\U000e0001', 0},                  // a language tag
      {U'\U0010fffd', 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DisplayWidth(c.c), c.columns) << std::hex << static_cast<uint32_t>(c.c);
  EXPECT_EQ(DisplayColumns(U"\u65e5\u672c\u306e\u30cf\u30d6"), 10u);  // 日本のハブ
  EXPECT_EQ(DisplayColumns(U"Cafe\u0301"), 4u);
}

}  // namespace
}  // namespace quorvel
