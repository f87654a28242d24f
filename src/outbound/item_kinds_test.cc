// SPDX-License-Identifier: MIT
#include "outbound/item_kinds.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvel {
namespace {

uint32_t Letters(const std::string& letters) {
  uint32_t bits = 0;
  for (char c : letters) bits |= FlavourLetterBit(c);
  return bits;
}

TEST(ItemKindsTest, FlavoursStaySortedAndSingle) {
  std::string others;
  for (char c : std::string("\x87{0\x87~0")) AddFlavour(others, c);
  EXPECT_EQ(others, "0{~\x87");

  EXPECT_EQ(FlavourLetterBit('a'), 1u);
  EXPECT_EQ(FlavourLetterBit('z'), 1u << 25);
  for (char c : std::string("A`{0\x87")) EXPECT_EQ(FlavourLetterBit(c), 0u) << c;

  // As bytes: what lies below "a", the letters, what lies above "z".
  const struct {
    const char* letters;
    std::string others;
    std::string text;
  } cases[] = {
      {"", "", ""},
      {"ohcdohfic", "", "cdfhio"},
      {"azm", "", "amz"},
      {"", "0{", "0{"},
      {"hc", "0{~\x87", "0ch{~\x87"},
      {"a", "\x01",
       "\x01"
       "a"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FlavourText(Letters(c.letters), c.others), c.text) << c.letters;
}

TEST(ItemKindsTest, KindsAddUpAndFlavoursJoin) {
  EntryKinds sum;
  sum.kinds.netmail = {1, 40};
  sum.kinds.requests = 1;
  sum.flavour_letters = Letters("ch");
  EntryKinds more;
  more.kinds.netmail = {2, 2};
  more.kinds.echomail = {3, 300};
  more.kinds.files = {4, 4000};
  more.kinds.requests = 2;
  more.flavour_letters = Letters("hf");
  AddKinds(sum, more);
  EXPECT_EQ(sum.kinds.netmail.files, 3);
  EXPECT_EQ(sum.kinds.netmail.bytes, 42);
  EXPECT_EQ(sum.kinds.echomail.files, 3);
  EXPECT_EQ(sum.kinds.echomail.bytes, 300);
  EXPECT_EQ(sum.kinds.files.files, 4);
  EXPECT_EQ(sum.kinds.files.bytes, 4000);
  EXPECT_EQ(sum.kinds.requests, 3);
  EXPECT_EQ(FlavourText(sum.flavour_letters, ""), "cfh");
}

}  // namespace
}  // namespace quorvel
