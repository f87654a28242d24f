// SPDX-License-Identifier: MIT
// SHA-256 (FIPS 180-4), for the hash by which the web page allows its own
// script.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorvel {

std::array<uint8_t, 32> Sha256(std::string_view bytes);

/// Base64 (RFC 4648, with padding) of `bytes`.
std::string Base64(std::string_view bytes);

}  // namespace quorvel
