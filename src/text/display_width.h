// SPDX-License-Identifier: MIT
// The columns a character takes on a terminal: two for East Asian Wide and
// Fullwidth characters, none for combining marks and format characters,
// one for the rest. From a table generated from Unicode's data
// (generate_display_width), so that the answer is the same in every locale
// and on every system.
#pragma once

#include <cstddef>
#include <string_view>

namespace quorvel {

/// 0, 1 or 2 columns for `c`. Controls are not looked at: the screen shows
/// none (screen_text.h).
int DisplayWidth(char32_t c);

/// The columns that `characters` take together.
size_t DisplayColumns(std::u32string_view characters);

}  // namespace quorvel
