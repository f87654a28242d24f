// SPDX-License-Identifier: MIT
// How a list field becomes the name column's text.
#pragma once

#include <string>
#include <string_view>

namespace quorvel {

/// A list field as a 31-character name: `pre_string`, the field, blanks.
std::string NameText(std::string_view field, std::string_view pre_string);

}  // namespace quorvel
