// SPDX-License-Identifier: MIT
#include "base/address_set.h"

#include <algorithm>

namespace quorvel {

AddressSet::AddressSet(std::vector<FidoAddress> addresses) {
  keys_.reserve(addresses.size());
  for (const FidoAddress& a : addresses) keys_.push_back(AddressKey(a));
  std::sort(keys_.begin(), keys_.end());
  keys_.erase(std::unique(keys_.begin(), keys_.end()), keys_.end());
}

bool AddressSet::HoldsBetween(uint64_t low, uint64_t high) const {
  const auto at = std::lower_bound(keys_.begin(), keys_.end(), low);
  return at != keys_.end() && *at <= high;
}

bool AddressSet::Contains(const FidoAddress& address) const {
  return HoldsBetween(AddressKey(address), AddressKey(address));
}

bool AddressSet::HoldsNet(uint16_t zone, uint16_t net) const {
  return HoldsBetween(AddressKey({zone, net, 0, 0}), AddressKey({zone, net, 0xFFFF, 0xFFFF}));
}

bool AddressSet::HoldsPointOf(uint16_t zone, uint16_t net, uint16_t node) const {
  return HoldsBetween(AddressKey({zone, net, node, 1}), AddressKey({zone, net, node, 0xFFFF}));
}

}  // namespace quorvel
