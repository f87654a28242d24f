// SPDX-License-Identifier: MIT
#include "text/screen_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "text/cp437.h"
#include "text/display_width.h"

namespace quorvel {
namespace {

/// Decodes one UTF-8 sequence at `text[*at]`, moving `*at` past it; false
/// for an invalid or overlong sequence, a surrogate or a value beyond
/// U+10FFFF.
bool DecodeOne(std::string_view text, size_t* at, char32_t* out) {
  const unsigned char lead = static_cast<unsigned char>(text[*at]);
  size_t length;
  char32_t value;
  char32_t smallest;
  if (lead < 0x80) {
    *out = lead;
    ++*at;
    return true;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1F, smallest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0F, smallest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07, smallest = 0x10000;
  } else {
    return false;
  }
  if (*at + length > text.size()) return false;
  for (size_t k = 1; k < length; ++k) {
    const unsigned char next = static_cast<unsigned char>(text[*at + k]);
    if ((next & 0xC0) != 0x80) return false;
    value = (value << 6) | (next & 0x3F);
  }
  if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
  *out = value;
  *at += length;
  return true;
}

bool IsControl(char32_t c) { return c < 32 || c == 127; }

/// What a UTF-8 screen shows for a character of a multi-byte UTF-8 text:
/// a C0 control or DEL as its code-page-437 glyph, a C1 control (U+0080 to
/// U+009F, which a UTF-8 terminal obeys as ESC and its kin) as "?", one
/// column either way.
char32_t ShownCharacter(char32_t c, const char32_t* points) {
  if (IsControl(c)) return points[c];
  if (c >= 0x80 && c <= 0x9F) return U'?';
  return c;
}

/// The characters of code page 437, one per byte, looked up once.
const char32_t* Cp437Points() {
  static const std::array<char32_t, 256> points = [] {
    std::array<char32_t, 256> table{};
    for (int b = 0; b < 256; ++b) table[b] = Cp437CodePoint(static_cast<unsigned char>(b));
    return table;
  }();
  return points.data();
}

/// Writes the UTF-8 bytes of `c` at `to`; returns the byte after them.
char* EncodeOne(char32_t c, char* to) {
  if (c < 0x80) {
    *to++ = static_cast<char>(c);
  } else if (c < 0x800) {
    *to++ = static_cast<char>(0xC0 | (c >> 6));
    *to++ = static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *to++ = static_cast<char>(0xE0 | (c >> 12));
    *to++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *to++ = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *to++ = static_cast<char>(0xF0 | (c >> 18));
    *to++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *to++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *to++ = static_cast<char>(0x80 | (c & 0x3F));
  }
  return to;
}

/// The UTF-8 bytes of each code-page-437 character (at most three), with
/// their number, looked up once.
struct Cp437Utf8 {
  char bytes[4];
  uint32_t size;
};
const Cp437Utf8* Cp437Utf8Table() {
  static const std::array<Cp437Utf8, 256> table = [] {
    std::array<Cp437Utf8, 256> t{};
    for (int b = 0; b < 256; ++b) {
      char* end = EncodeOne(Cp437CodePoint(static_cast<unsigned char>(b)), t[b].bytes);
      t[b].size = static_cast<uint32_t>(end - t[b].bytes);
    }
    return t;
  }();
  return table.data();
}

constexpr uint64_t kEveryByte(uint8_t b) { return 0x0101010101010101ULL * b; }

/// The bytes of `word` that are not printable ASCII (below 32, 127, or
/// with the high bit), each marked by its high bit. Eight bytes at a time:
/// the sums stay within each byte, so no carry crosses into the next.
uint64_t NotPrintable(uint64_t word) {
  const uint64_t low = word & kEveryByte(0x7F);
  const uint64_t is_del = (low + kEveryByte(0x01)) & kEveryByte(0x80);          // 127
  const uint64_t at_least_blank = (low + kEveryByte(0x60)) & kEveryByte(0x80);  // >= 32
  return (word | is_del | ~at_least_blank) & kEveryByte(0x80);
}

/// Printable ASCII (32 to 126) is shown as it is on every screen.
bool IsPlainAscii(std::string_view text) { return PlainAsciiPrefix(text) == text.size(); }

/// The byte length of the characters of a multi-byte UTF-8 text that fill
/// at most `columns` screen columns (all of it when it takes fewer): a wide
/// character that would cross the end is left out, the marks after the
/// last character are kept. `*filled` becomes the columns they take.
size_t PrefixBytes(std::string_view text, size_t columns, size_t* filled) {
  const char32_t* points = Cp437Points();
  size_t at = 0;
  size_t taken = 0;
  char32_t c = 0;
  while (at < text.size()) {
    size_t next = at;
    DecodeOne(text, &next, &c);
    const size_t width = static_cast<size_t>(DisplayWidth(ShownCharacter(c, points)));
    if (taken + width > columns) break;
    taken += width;
    at = next;
  }
  *filled = taken;
  return at;
}

}  // namespace

size_t PlainAsciiPrefix(std::string_view text) {
  const char* p = text.data();
  const size_t n = text.size();
  size_t at = 0;
  for (; at + 8 <= n; at += 8) {
    uint64_t word;
    std::memcpy(&word, p + at, 8);
    if (NotPrintable(word) != 0) break;
  }
  while (at < n) {
    const unsigned char c = static_cast<unsigned char>(p[at]);
    if (c < 32 || c >= 127) break;
    ++at;
  }
  return at;
}

bool IsMultibyteUtf8(std::string_view text) {
  bool multibyte = false;
  char32_t c = 0;
  for (size_t at = 0; at < text.size();) {
    // ASCII passes eight bytes at a time.
    uint64_t word;
    if (at + 8 <= text.size() && (std::memcpy(&word, text.data() + at, 8), true) &&
        (word & kEveryByte(0x80)) == 0) {
      at += 8;
      continue;
    }
    if (static_cast<unsigned char>(text[at]) < 0x80) {
      ++at;
      continue;
    }
    if (!DecodeOne(text, &at, &c)) return false;
    multibyte = true;
  }
  return multibyte;
}

bool IsUtf8(std::string_view text) {
  for (char b : text)
    if (static_cast<unsigned char>(b) >= 0x80) return IsMultibyteUtf8(text);
  return true;
}

std::u32string ScreenCharacters(std::string_view text, bool utf8) {
  std::u32string shown;
  AppendScreenCharacters(text, utf8, &shown);
  return shown;
}

void AppendScreenCharacters(std::string_view text, bool utf8, std::u32string* shown) {
  const size_t start = shown->size();
  shown->resize(start + text.size());
  char32_t* to = shown->data() + start;
  if (IsPlainAscii(text)) {
    for (char b : text) *to++ = static_cast<unsigned char>(b);
    return;
  }
  if (!utf8) {
    for (char b : text) {
      const char32_t c = static_cast<unsigned char>(b);
      *to++ = IsControl(c) ? U'?' : c;
    }
    return;
  }
  const char32_t* points = Cp437Points();
  if (IsMultibyteUtf8(text)) {
    char32_t c = 0;
    size_t count = 0;
    for (size_t at = 0; at < text.size(); ++count) {
      DecodeOne(text, &at, &c);
      to[count] = ShownCharacter(c, points);
    }
    shown->resize(start + count);
    return;
  }
  for (char b : text) *to++ = points[static_cast<unsigned char>(b)];
}

void AppendScreenBytes(std::u32string_view characters, bool utf8, std::string* out) {
  const size_t start = out->size();
  if (!utf8) {
    out->resize(start + characters.size());
    char* to = out->data() + start;
    for (char32_t c : characters) *to++ = static_cast<char>(c);
    return;
  }
  // At most four bytes a character, written in place; the rest is cut off.
  out->resize(start + characters.size() * 4);
  char* to = out->data() + start;
  for (char32_t c : characters) to = EncodeOne(c, to);
  out->resize(static_cast<size_t>(to - out->data()));
}

size_t AppendScreenText(std::string_view text, bool utf8, std::string* out) {
  const size_t plain = PlainAsciiPrefix(text);
  if (plain == text.size()) {
    out->append(text);
    return text.size();
  }
  const size_t start = out->size();
  if (!utf8) {
    out->resize(start + text.size());
    char* to = out->data() + start;
    for (char b : text) *to++ = IsControl(static_cast<unsigned char>(b)) ? '?' : b;
    return text.size();
  }
  // At most four bytes a character, written in place; the rest is cut off.
  out->resize(start + text.size() * 4);
  char* to = out->data() + start;
  size_t count = 0;
  if (IsMultibyteUtf8(text)) {
    const char32_t* points = Cp437Points();
    char32_t c = 0;
    for (size_t at = 0; at < text.size();) {
      DecodeOne(text, &at, &c);
      const char32_t shown = ShownCharacter(c, points);
      count += static_cast<size_t>(DisplayWidth(shown));
      to = EncodeOne(shown, to);
    }
  } else {
    // Runs of printable ASCII copied whole (code page 437 shows them as
    // they are); four table bytes copied for each other byte (there is
    // room), the end moved by its size.
    const Cp437Utf8* table = Cp437Utf8Table();
    for (size_t at = 0; at < text.size();) {
      const size_t run = at == 0 ? plain : PlainAsciiPrefix(text.substr(at));
      std::memcpy(to, text.data() + at, run);
      to += run;
      at += run;
      for (; at < text.size(); ++at) {
        const unsigned char b = static_cast<unsigned char>(text[at]);
        if (b >= 32 && b < 127) break;
        const Cp437Utf8& e = table[b];
        std::memcpy(to, e.bytes, 4);
        to += e.size;
      }
    }
    count = text.size();
  }
  out->resize(static_cast<size_t>(to - out->data()));
  return count;
}

size_t ScreenColumns(std::string_view text, bool utf8) {
  if (!utf8 || !IsMultibyteUtf8(text)) return text.size();
  const char32_t* points = Cp437Points();
  size_t columns = 0;
  char32_t c = 0;
  for (size_t at = 0; at < text.size();) {
    DecodeOne(text, &at, &c);
    columns += static_cast<size_t>(DisplayWidth(ShownCharacter(c, points)));
  }
  return columns;
}

size_t ByteOfScreenColumn(std::string_view shown, size_t column, bool utf8) {
  if (!utf8) return std::min(column, shown.size());
  size_t at = 0;
  size_t taken = 0;
  char32_t c = 0;
  while (at < shown.size()) {
    size_t next = at;
    if (!DecodeOne(shown, &next, &c)) next = at + 1;
    const size_t width = static_cast<size_t>(DisplayWidth(c));
    // The marks after a character stay with it.
    if (taken >= column && width > 0) break;
    taken += width;
    at = next;
  }
  return at;
}

void AppendFittedToScreenColumns(std::string& out, std::string_view text, size_t width, bool utf8) {
  const bool multibyte = utf8 && IsMultibyteUtf8(text);
  size_t columns = text.size();
  const std::string_view kept =
      multibyte ? text.substr(0, PrefixBytes(text, width, &columns)) : text.substr(0, width);
  out.append(kept);
  if (columns < width) {
    out.append(width - columns, ' ');
  } else if (utf8 && !multibyte) {
    // A code-page-437 text cut between bytes may be valid UTF-8 (E2 90 90
    // of "\xe2\x90\x90,\x90"), which takes fewer columns: filled up, so the
    // field keeps its width.
    const size_t shown = ScreenColumns(kept, utf8);
    if (shown < width) out.append(width - shown, ' ');
  }
}

std::string FitToScreenColumns(std::string_view text, size_t width, bool utf8) {
  std::string fitted;
  AppendFittedToScreenColumns(fitted, text, width, utf8);
  return fitted;
}

std::string_view WholeCharacters(std::string_view field, size_t width) {
  if (field.size() < width || width == 0) return field;
  const std::string_view filled = field.substr(0, width);
  const size_t last = filled.find_last_not_of(' ');
  // A field that is not full was not cut.
  if (last == std::string_view::npos || last + 1 != width) return field;
  // Back over the continuation bytes to the character's first byte.
  size_t start = last;
  while (start > 0 && last - start < 3 &&
         (static_cast<unsigned char>(filled[start]) & 0xC0) == 0x80)
    --start;
  const unsigned char lead = static_cast<unsigned char>(filled[start]);
  const size_t needed = lead >= 0xF0 && lead <= 0xF4   ? 4
                        : lead >= 0xE0 && lead <= 0xEF ? 3
                        : lead >= 0xC2 && lead <= 0xDF ? 2
                                                       : 0;
  const size_t have = last + 1 - start;
  if (needed == 0 || have >= needed) return field;
  for (size_t k = start + 1; k <= last; ++k)
    if ((static_cast<unsigned char>(filled[k]) & 0xC0) != 0x80) return field;
  const std::string_view before = filled.substr(0, start);
  if (!IsUtf8(before)) return field;
  return before;
}

void AppendTextAsUtf8(std::string& out, std::string_view text, size_t width) {
  if (width > 0) text = WholeCharacters(text, width);
  if (IsUtf8(text))
    out.append(text);
  else
    AppendCp437AsUtf8(out, text);
}

std::string TextAsUtf8(std::string_view text, size_t width) {
  std::string out;
  AppendTextAsUtf8(out, text, width);
  return out;
}

std::string RightAlignedToScreenColumns(std::string_view text, size_t width, bool utf8) {
  const size_t columns = ScreenColumns(text, utf8);
  std::string aligned;
  if (columns < width) aligned.assign(width - columns, ' ');
  aligned.append(text);
  return aligned;
}

}  // namespace quorvel
