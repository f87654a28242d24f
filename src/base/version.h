// SPDX-License-Identifier: MIT
// The program's version, as every screen, display file and report shows it.
// The build reads its version number from this line too.
#pragma once

#include <string_view>

namespace quorvel {

inline constexpr std::string_view kQuorvelVersion = "4.0 #03";

}  // namespace quorvel
