// SPDX-License-Identifier: MIT
#include "base/fido_address.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

TEST(AddressStringTest, UnsignedNumbersAndThePointAlways) {
  const struct {
    FidoAddress address;
    const char* text;
  } cases[] = {
      {{0, 0, 0, 0}, "0:0/0.0"},
      {{2, 241, 10, 0}, "2:241/10.0"},
      {{2, 241, 10, 12}, "2:241/10.12"},
      {{65535, 65535, 65535, 65535}, "65535:65535/65535.65535"},
  };
  for (const auto& c : cases) EXPECT_EQ(AddressString(c.address), c.text);
}

TEST(AddressKeyTest, OrdersByZoneNetNodePointUnsigned) {
  const FidoAddress ascending[] = {
      {1, 65535, 65535, 65535}, {2, 0, 0, 0},     {2, 0, 0, 1}, {2, 0, 1, 0}, {2, 1, 0, 0},
      {2, 32768, 0, 0},         {65535, 0, 0, 0},
  };
  for (size_t i = 1; i < std::size(ascending); ++i)
    EXPECT_LT(AddressKey(ascending[i - 1]), AddressKey(ascending[i]))
        << AddressString(ascending[i]);
  // Each number keeps its own 16 bits: the key gives the address back.
  for (const FidoAddress& a : ascending)
    EXPECT_EQ(AddressOfKey(AddressKey(a)), a) << AddressString(a);
  EXPECT_EQ(AddressOfKey(AddressKey({1, 2, 3, 4})), (FidoAddress{1, 2, 3, 4}));
}

}  // namespace
}  // namespace quorvel
