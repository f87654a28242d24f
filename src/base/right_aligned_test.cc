// SPDX-License-Identifier: MIT
#include "base/right_aligned.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace quorvel {
namespace {

TEST(RightAlignedTest, FilledInFrontAndNeverCut) {
  const struct {
    int64_t value;
    size_t width;
    char fill;
    const char* text;
  } cases[] = {
      {7, 2, ' ', " 7"},
      {7, 2, '0', "07"},
      {1998, 4, '0', "1998"},
      {0, 5, ' ', "    0"},
      {-12, 5, ' ', "  -12"},
      {123456, 3, ' ', "123456"},
      {21750, 8, ' ', "   21750"},
      {5, 0, ' ', "5"},
      {1, 17, '-', "----------------1"},
      {42, 30, '.', "............................42"},
      {INT64_MIN, 3, ' ', "-9223372036854775808"},
      {INT64_MAX, 20, ' ', " 9223372036854775807"},
      {INT64_MIN, 21, '*', "*-9223372036854775808"},
      {-3, 20, ' ', "                  -3"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RightAligned(c.value, c.width, c.fill), c.text) << c.value << " " << c.width;
    // Appended after what stands in the line, the same characters.
    std::string line = "\xB3";
    AppendRightAligned(line, c.value, c.width, c.fill);
    EXPECT_EQ(line, std::string("\xB3").append(c.text)) << c.value << " " << c.width;
    // Put in place, with the room it asks for and no more, after a mark.
    const size_t room = std::max(c.width, kWidestNumber);
    std::string put(1 + room, '#');
    char* end = PutRightAligned(put.data() + 1, c.value, c.width, c.fill);
    EXPECT_EQ(std::string(put.data() + 1, end), c.text) << c.value << " " << c.width;
    EXPECT_EQ(put[0], '#');
  }
  EXPECT_EQ(RightAligned(std::string_view("outbound"), 12), "    outbound");
  EXPECT_EQ(RightAligned(std::string_view("outbound"), 4), "outbound");
}

}  // namespace
}  // namespace quorvel
