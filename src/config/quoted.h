// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

namespace quorvel {

/// A text as --dump-config shows a value read from a line: in double quotes.
std::string Quoted(std::string_view text);

}  // namespace quorvel
