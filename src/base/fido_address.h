// SPDX-License-Identifier: MIT
// The address of a FidoNet system, the one vocabulary that the settings,
// the walk, the names, the log and the report all speak.
#pragma once

#include <cstdint>
#include <string>

namespace quorvel {

/// A FidoNet address: four 16-bit values, compared as patterns and printed
/// and ordered as unsigned numbers. Point 0 is the node itself.
struct FidoAddress {
  uint16_t zone = 0;
  uint16_t net = 0;
  uint16_t node = 0;
  uint16_t point = 0;
  friend bool operator==(const FidoAddress&, const FidoAddress&) = default;
};

/// The four numbers as one value that orders as (zone, net, node, point),
/// each unsigned: a key for sorting and looking up addresses.
constexpr uint64_t AddressKey(const FidoAddress& a) {
  return uint64_t{a.zone} << 48 | uint64_t{a.net} << 32 | uint64_t{a.node} << 16 | a.point;
}

/// The address whose AddressKey is `key`.
constexpr FidoAddress AddressOfKey(uint64_t key) {
  return {static_cast<uint16_t>(key >> 48), static_cast<uint16_t>(key >> 32),
          static_cast<uint16_t>(key >> 16), static_cast<uint16_t>(key)};
}

/// "Z:N/F.P" in unsigned decimal, the point written for a node as well.
std::string AddressString(const FidoAddress& address);

/// AddressString appended to `out`.
void AppendAddressString(std::string& out, const FidoAddress& address);

}  // namespace quorvel
