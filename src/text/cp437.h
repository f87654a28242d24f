// SPDX-License-Identifier: MIT
// Code page 437, the character set of the table, the display files and the
// configuration, and its conversion for a UTF-8 terminal.
#pragma once

#include <string>
#include <string_view>

namespace quorvel {

/// The UTF-8 form of one code-page-437 byte: bytes below 128 stand for
/// themselves, the others for their code-page-437 characters.
std::string_view Cp437ToUtf8(unsigned char byte);

/// The Unicode character that shows code-page-437 byte `byte`: bytes 1 to
/// 31 and 127 are their glyphs (☺ ☻ ♥ … ⌂), 0 a blank, 128 and above the
/// code page's characters, the others themselves.
char32_t Cp437CodePoint(unsigned char byte);

/// Converts a whole code-page-437 text to UTF-8.
std::string Cp437TextToUtf8(std::string_view text);
/// The same, appended to `out`.
void AppendCp437AsUtf8(std::string& out, std::string_view text);

}  // namespace quorvel
