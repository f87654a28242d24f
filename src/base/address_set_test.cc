// SPDX-License-Identifier: MIT
#include "base/address_set.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

TEST(AddressSetTest, HoldsItsAddressesTheirNetsAndTheirNodesPoints) {
  // Out of order and twice, as a listing gives them; the highest numbers
  // too, so that no range wraps.
  const AddressSet held({{2, 241, 10, 3},
                         {2, 241, 10, 0},
                         {3, 5, 7, 0},
                         {2, 241, 10, 3},
                         {65535, 65535, 65535, 65535}});
  EXPECT_EQ(held.size(), 4u);
  const struct {
    FidoAddress address;
    bool contains, net, points;
  } cases[] = {
      {{2, 241, 10, 0}, true, true, true},
      {{2, 241, 10, 3}, true, true, true},
      {{2, 241, 10, 4}, false, true, true},
      {{2, 241, 11, 0}, false, true, false},
      {{2, 242, 10, 0}, false, false, false},
      {{3, 241, 10, 0}, false, false, false},
      {{3, 5, 7, 0}, true, true, false},  // a node without points
      {{3, 5, 0, 0}, false, true, false},
      {{65535, 65535, 65535, 65535}, true, true, true},
      {{65535, 65535, 65535, 0}, false, true, true},
      {{0, 0, 0, 0}, false, false, false},
  };
  for (const auto& c : cases) {
    const FidoAddress& a = c.address;
    EXPECT_EQ(held.Contains(a), c.contains) << AddressString(a);
    EXPECT_EQ(held.HoldsNet(a.zone, a.net), c.net) << AddressString(a);
    EXPECT_EQ(held.HoldsPointOf(a.zone, a.net, a.node), c.points) << AddressString(a);
  }
}

TEST(AddressSetTest, EmptyHoldsNothing) {
  const AddressSet none;
  for (const FidoAddress& a : {FidoAddress{0, 0, 0, 0}, FidoAddress{2, 241, 10, 1}}) {
    EXPECT_FALSE(none.Contains(a));
    EXPECT_FALSE(none.HoldsNet(a.zone, a.net));
    EXPECT_FALSE(none.HoldsPointOf(a.zone, a.net, a.node));
  }
}

}  // namespace
}  // namespace quorvel
