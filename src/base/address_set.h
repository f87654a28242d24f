// SPDX-License-Identifier: MIT
// A set of addresses, such as those an outbound holds: what the name
// indexes keep of the lists, so that a run's memory follows the outbound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/fido_address.h"

namespace quorvel {

/// A part of an AddressSet (the addresses of one net, or one node's
/// points) in which a list's lines of that net or node are looked up: a
/// few keys that stay in the cache, where the whole set would not. Valid
/// while its set is.
class AddressRange {
 public:
  AddressRange() = default;
  bool empty() const { return begin_ == end_; }
  bool Contains(const FidoAddress& address) const;

 private:
  friend struct AddressSet;
  AddressRange(const uint64_t* begin, const uint64_t* end) : begin_(begin), end_(end) {}
  const uint64_t* begin_ = nullptr;
  const uint64_t* end_ = nullptr;
};

/// Addresses as their sorted keys (AddressKey), each once.
struct AddressSet {
  AddressSet() = default;
  /// The addresses in any order, each as often as it comes.
  explicit AddressSet(std::vector<FidoAddress> addresses);

  bool Contains(const FidoAddress& address) const;
  /// The addresses in net `net` of zone `zone`: its nodes and their points.
  AddressRange Net(uint16_t zone, uint16_t net) const;
  /// The points (point 1 and above) of the node.
  AddressRange PointsOf(uint16_t zone, uint16_t net, uint16_t node) const;
  size_t size() const { return keys_.size(); }

 private:
  /// The keys of [low, high].
  AddressRange Between(uint64_t low, uint64_t high) const;

  std::vector<uint64_t> keys_;
};

}  // namespace quorvel
