// SPDX-License-Identifier: MIT
#include "base/address_set.h"

#include <algorithm>

namespace quorvel {
namespace {

// Sorts byte by byte, the lowest first: a listing gives its addresses in
// the file system's hashed order, in which a comparison sort mispredicts
// every other branch. A byte that every key shares (the zone's high byte,
// most points) is passed over.
void SortKeys(std::vector<uint64_t>& keys) {
  if (keys.empty()) return;
  std::vector<uint64_t> sorted(keys.size());
  for (int shift = 0; shift < 64; shift += 8) {
    size_t starts[256] = {};
    for (const uint64_t key : keys) ++starts[(key >> shift) & 0xFF];
    if (starts[(keys[0] >> shift) & 0xFF] == keys.size()) continue;
    size_t at = 0;
    for (size_t& start : starts) {
      const size_t count = start;
      start = at;
      at += count;
    }
    for (const uint64_t key : keys) sorted[starts[(key >> shift) & 0xFF]++] = key;
    keys.swap(sorted);
  }
}

}  // namespace

AddressSet::AddressSet(std::vector<FidoAddress> addresses) {
  keys_.reserve(addresses.size());
  for (const FidoAddress& a : addresses) keys_.push_back(AddressKey(a));
  SortKeys(keys_);
  keys_.erase(std::unique(keys_.begin(), keys_.end()), keys_.end());
}

bool AddressRange::Contains(const FidoAddress& address) const {
  return std::binary_search(begin_, end_, AddressKey(address));
}

AddressRange AddressSet::Between(uint64_t low, uint64_t high) const {
  const uint64_t* begin = keys_.data();
  const uint64_t* end = begin + keys_.size();
  const uint64_t* from = std::lower_bound(begin, end, low);
  return AddressRange(from, std::upper_bound(from, end, high));
}

bool AddressSet::Contains(const FidoAddress& address) const {
  return !Between(AddressKey(address), AddressKey(address)).empty();
}

AddressRange AddressSet::Net(uint16_t zone, uint16_t net) const {
  return Between(AddressKey({zone, net, 0, 0}), AddressKey({zone, net, 0xFFFF, 0xFFFF}));
}

AddressRange AddressSet::PointsOf(uint16_t zone, uint16_t net, uint16_t node) const {
  return Between(AddressKey({zone, net, node, 1}), AddressKey({zone, net, node, 0xFFFF}));
}

}  // namespace quorvel
