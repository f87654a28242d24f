// SPDX-License-Identifier: MIT
// Texts as the web page shows them: escaped so that no text from outside
// becomes markup or an invisible character, and the page's short forms of a
// local time and of a count.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "feeds/text_piece.h"

namespace quorvel {

/// `utf8` with "&", "<", ">", '"' and "'" escaped and the control bytes 0
/// to 31 and 127 shown as their code-page-437 glyphs, so that no text from
/// outside becomes markup or an invisible character.
std::string HtmlText(std::string_view utf8);

/// Appends `text` escaped as HtmlText does; with `cp437` the bytes from 128
/// up are code page 437, else they are UTF-8 already.
void AppendHtmlText(std::string& out, std::string_view text, bool cp437);

/// A code-page-437 text of the table (a name, a caption) for the page.
std::string PageText(std::string_view cp437);

/// "2026-12-24 10:32" of an instant in local time, for reading; the UTC
/// form goes into the tooltip.
std::string ShortTime(long long unix_seconds);

/// "1 file", "2 files": the count and the word that goes with it.
void AddPlural(TextPiece& p, int64_t n, std::string_view one, std::string_view many);
std::string Plural(int64_t n, std::string_view one, std::string_view many);

}  // namespace quorvel
