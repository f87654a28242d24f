// SPDX-License-Identifier: MIT
#include "feeds/text_piece.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "base/right_aligned.h"

namespace quorvel {
namespace {

TEST(TextPieceTest, NumbersAreRightAlignedAsTheTableGivesThem) {
  const struct {
    int64_t value;
    size_t width;
    char fill;
  } cases[] = {{7, 2, ' '},     {7, 2, '0'},          {1999, 4, '0'},      {12345, 4, '0'},
               {0, 8, ' '},     {-42, 6, ' '},        {INT64_MAX, 8, ' '}, {INT64_MIN, 30, ' '},
               {65535, 2, ' '}, {5000000000, 8, ' '}, {9, 0, ' '},         {3, 1, '0'},
               {10, 3, '0'},    {-1, 3, ' '}};
  for (const auto& c : cases) {
    std::string expected = "x", got = "x";
    AppendRightAligned(expected, c.value, c.width, c.fill);
    TextPiece p;
    p.RightAligned(c.value, c.width, c.fill);
    p.AppendTo(got);
    EXPECT_EQ(got, expected) << c.value << " " << c.width;
    TextPiece number;
    number.Number(c.value);
    std::string plain;
    number.AppendTo(plain);
    EXPECT_EQ(plain, std::to_string(c.value));
  }
}

TEST(TextPieceTest, EveryNumberOfUpToSixDigitsReadsAsToString) {
  for (int64_t value = -1000; value <= 1100000; ++value) {
    TextPiece p;
    p.Number(value);
    std::string got;
    p.AppendTo(got);
    if (got != std::to_string(value)) {
      ADD_FAILURE() << value << " gave " << got;
      break;
    }
  }
}

TEST(TextPieceTest, AddressReadsAsAppendAddressStringGivesIt) {
  for (const FidoAddress& a :
       {FidoAddress{2, 241, 10, 0}, FidoAddress{0, 0, 0, 0},
        FidoAddress{65535, 65535, 65535, 65535}, FidoAddress{21, 1, 100, 7}}) {
    std::string expected, got;
    AppendAddressString(expected, a);
    TextPiece p;
    p.Address(a);
    p.AppendTo(got);
    EXPECT_EQ(got, expected);
  }
}

TEST(TextPieceTest, FitCutsOrFillsWhatCameSinceTheMark) {
  TextPiece p;
  p << "<td>";
  size_t mark = p.size();
  p << "2:241/10.0";
  p.Fit(mark, 18);
  p << '|';
  mark = p.size();
  p << "65535:65535/65535.65535";
  p.Fit(mark, 18);
  p << "|";
  // Gaps of every width.
  for (const size_t width : {33, 40}) {
    mark = p.size();
    p << 'x';
    p.Fit(mark, width);
    p << '|';
  }
  p.Number(-3);
  p.Bool(true);
  p.Bool(false);
  std::string out = "[";
  p.AppendTo(out);
  p << "again";  // the room is empty after AppendTo
  p.AppendTo(out);
  EXPECT_EQ(out, "[<td>2:241/10.0        |65535:65535/65535.|x" + std::string(32, ' ') + "|x" +
                     std::string(39, ' ') + "|-3truefalseagain");
}

// More than the room between two AppendTo() is a fault of the caller, which
// the assert stops (in a build with asserts: the sanitizer build).
TEST(TextPieceTest, MoreThanItsRoomStopsTheProgram) {
#ifdef NDEBUG
  GTEST_SKIP() << "asserts are off in this build";
#else
  EXPECT_DEATH(
      {
        TextPiece p;
        for (int i = 0; i < 1100; ++i) p << 'x';
      },
      "fixed parts fit");
  EXPECT_DEATH(
      {
        TextPiece p;
        p << std::string(1000, 'x');
        p.RightAligned(7, 30);
      },
      "fixed parts fit");
#endif
}

}  // namespace
}  // namespace quorvel
