// SPDX-License-Identifier: MIT
// A set of addresses, such as those an outbound holds: what the name
// indexes keep of the lists, so that a run's memory follows the outbound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/fido_address.h"

namespace quorvel {

/// Addresses as their sorted keys (AddressKey), each once.
struct AddressSet {
  AddressSet() = default;
  /// The addresses in any order, each as often as it comes.
  explicit AddressSet(std::vector<FidoAddress> addresses);

  bool Contains(const FidoAddress& address) const;
  /// Whether it holds an address in net `net` of zone `zone`: a node of it
  /// or a point of one.
  bool HoldsNet(uint16_t zone, uint16_t net) const;
  /// Whether it holds a point (point 1 and above) of the node.
  bool HoldsPointOf(uint16_t zone, uint16_t net, uint16_t node) const;
  size_t size() const { return keys_.size(); }

 private:
  /// Whether a key of [low, high] is held.
  bool HoldsBetween(uint64_t low, uint64_t high) const;

  std::vector<uint64_t> keys_;
};

}  // namespace quorvel
