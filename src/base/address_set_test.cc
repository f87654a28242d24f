// SPDX-License-Identifier: MIT
#include "base/address_set.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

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
    EXPECT_EQ(!held.Net(a.zone, a.net).empty(), c.net) << AddressString(a);
    EXPECT_EQ(!held.PointsOf(a.zone, a.net, a.node).empty(), c.points) << AddressString(a);
    // A part holds what the whole set holds of it.
    EXPECT_EQ(held.Net(a.zone, a.net).Contains(a), c.contains) << AddressString(a);
    EXPECT_EQ(held.PointsOf(a.zone, a.net, a.node).Contains(a), c.contains && a.point != 0)
        << AddressString(a);
  }
}

// A hub's outbound in the file system's hashed order: the set holds what
// a plain set of the same addresses holds.
TEST(AddressSetTest, AgreesWithAPlainSetOnRandomAddresses) {
  std::mt19937 rng(66);
  auto number = [&](uint32_t below) { return static_cast<uint16_t>(rng() % below); };
  for (int round = 0; round < 20; ++round) {
    std::vector<FidoAddress> addresses;
    std::set<uint64_t> plain;
    const int count = static_cast<int>(rng() % 3000);
    // Few zones and points; nets and nodes that repeat, or spread wide;
    // the highest numbers too.
    const uint32_t spread = round % 2 ? 70000 : 9;
    for (int i = 0; i < count; ++i) {
      FidoAddress a{number(4), number(spread), number(spread), number(3)};
      if (i % 97 == 0) a = {65535, 65535, number(70000), 65535};
      addresses.push_back(a);
      plain.insert(AddressKey(a));
    }
    const AddressSet held(addresses);
    ASSERT_EQ(held.size(), plain.size());
    for (const FidoAddress& a : addresses) ASSERT_TRUE(held.Contains(a)) << AddressString(a);
    for (int i = 0; i < 2000; ++i) {
      const FidoAddress a = i % 2 && !addresses.empty()
                                ? addresses[rng() % addresses.size()]
                                : FidoAddress{number(4), number(70000), number(70000), number(3)};
      ASSERT_EQ(held.Contains(a), plain.count(AddressKey(a)) == 1) << AddressString(a);
      const auto net = plain.lower_bound(AddressKey({a.zone, a.net, 0, 0}));
      ASSERT_EQ(!held.Net(a.zone, a.net).empty(),
                net != plain.end() && *net >> 32 == AddressKey(a) >> 32);
      ASSERT_EQ(held.Net(a.zone, a.net).Contains(a), plain.count(AddressKey(a)) == 1);
    }
  }
}

TEST(AddressSetTest, EmptyHoldsNothing) {
  const AddressSet none;
  for (const FidoAddress& a : {FidoAddress{0, 0, 0, 0}, FidoAddress{2, 241, 10, 1}}) {
    EXPECT_FALSE(none.Contains(a));
    EXPECT_TRUE(none.Net(a.zone, a.net).empty());
    EXPECT_TRUE(none.PointsOf(a.zone, a.net, a.node).empty());
    EXPECT_FALSE(AddressRange().Contains(a));
  }
}

}  // namespace
}  // namespace quorvel
