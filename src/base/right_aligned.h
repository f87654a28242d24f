// SPDX-License-Identifier: MIT
// Fixed-width columns of the table, the log and the reports: text and
// numbers right-aligned with a fill in front, never cut.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorvel {

/// `text` with `fill` in front up to `width` characters; a longer text is
/// given whole, so that its line grows instead of losing characters.
std::string RightAligned(std::string_view text, size_t width, char fill = ' ');

/// `value` in decimal, right-aligned the same way ("%*lld", or with '0'
/// "%0*lld" for values of 0 and above).
std::string RightAligned(int64_t value, size_t width, char fill = ' ');

/// Appends `value` right-aligned as RightAligned gives it, without a string
/// of its own: for the rows and log lines, which are many.
void AppendRightAligned(std::string& out, int64_t value, size_t width, char fill = ' ');

/// The most characters an int64_t takes in decimal, its sign included.
constexpr size_t kWidestNumber = 20;

/// Writes `value` right-aligned as RightAligned gives it at `to`, which has
/// room for `width` or kWidestNumber characters, whichever is more;
/// returns the end of what it wrote. For texts of several numbers that are
/// put together in place and appended once.
char* PutRightAligned(char* to, int64_t value, size_t width, char fill = ' ');

}  // namespace quorvel
