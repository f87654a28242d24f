// SPDX-License-Identifier: MIT
// Texts as the screen shows them. The program's own texts are code page
// 437 without control characters; texts from outside (configuration,
// nodelist, pointlists, file names) may hold control bytes, which must
// never reach the terminal as such, and may be UTF-8 (a Linux path), which
// a UTF-8 screen shows as it is.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvel {

/// Whether `text` is well-formed UTF-8 (no overlong forms, no surrogates,
/// nothing above U+10FFFF); pure ASCII is.
bool IsUtf8(std::string_view text);

/// True when `text` is valid UTF-8 and holds at least one multi-byte
/// sequence (pure ASCII is not counted: it is code page 437 as well).
bool IsMultibyteUtf8(std::string_view text);

/// The characters the screen shows for `text`. On a UTF-8
/// screen (`utf8`) they are Unicode code points: a multi-byte UTF-8 text
/// as it is, any other text read as code page 437; bytes 0 to 31 and 127
/// become their code-page-437 glyphs, and the C1 controls U+0080 to U+009F
/// of a UTF-8 text "?"; each takes its display width (DisplayWidth: two
/// columns for a wide character, none for a combining mark). Otherwise they
/// are bytes, one column each, with "?" for bytes 0 to 31 and 127.
std::u32string ScreenCharacters(std::string_view text, bool utf8);

/// ScreenCharacters appended to `shown`, for a screen that writes many texts.
void AppendScreenCharacters(std::string_view text, bool utf8, std::u32string* shown);

/// Appends the bytes that show `characters`: UTF-8 on a UTF-8 screen,
/// else the bytes themselves.
void AppendScreenBytes(std::u32string_view characters, bool utf8, std::string* out);

/// Appends the bytes that show `text`, as AppendScreenBytes of its
/// ScreenCharacters would, without the characters in between; returns the
/// number of screen columns appended.
size_t AppendScreenText(std::string_view text, bool utf8, std::string* out);

/// How many bytes at the start of `text` are printable ASCII (32 to 126),
/// which every screen and every list name shows as they are; eight bytes
/// are looked at a time.
size_t PlainAsciiPrefix(std::string_view text);

/// The number of columns `text` takes on the screen: the display width of
/// its characters when it is multi-byte UTF-8 on a UTF-8 screen (a wide
/// character two, a combining or zero-width one none), else its bytes.
size_t ScreenColumns(std::string_view text, bool utf8);

/// Where column `column` (from 0) begins in `shown`, bytes as the screen
/// takes them (AppendScreenText's): on a UTF-8 screen the first character
/// that takes a column from there on, past the marks of the one before.
size_t ByteOfScreenColumn(std::string_view shown, size_t column, bool utf8);

/// `text` with blanks appended, cut to exactly `width` screen columns (a
/// multi-byte UTF-8 text is cut between characters; a wide character that
/// would cross the end is left out and its column filled with a blank).
std::string FitToScreenColumns(std::string_view text, size_t width, bool utf8);
/// The same, appended to `out`.
void AppendFittedToScreenColumns(std::string& out, std::string_view text, size_t width, bool utf8);

/// A field cut to `width` bytes (a 31-byte name) as the screen, the JSON
/// report and the web page read it: when the cut left half a UTF-8
/// character at its end (the field is full, its last non-blank bytes are
/// the start of a character that lacks its rest, and everything before
/// them is UTF-8), the text before that half character; any other field
/// as it is. The display files and the log keep the bytes.
std::string_view WholeCharacters(std::string_view field, size_t width);

/// A text from outside as the JSON report and the web page write it,
/// following the screen: a valid UTF-8 text as it is, any other read as
/// code page 437. A `width` above 0 is the text's field (WholeCharacters).
std::string TextAsUtf8(std::string_view text, size_t width = 0);
/// The same, appended to `out`.
void AppendTextAsUtf8(std::string& out, std::string_view text, size_t width = 0);

/// `text` after as many blanks as fill `width` screen columns; a longer
/// text is given whole.
std::string RightAlignedToScreenColumns(std::string_view text, size_t width, bool utf8);

}  // namespace quorvel
