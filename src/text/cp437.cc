// SPDX-License-Identifier: MIT
#include "text/cp437.h"

namespace quorvel {
namespace {

// Characters 128..255 of code page 437.
constexpr std::string_view kHigh[128] = {
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",
    "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", "\u00a0",
};

// The glyphs of bytes 0..31 on a PC screen (0 shows nothing).
constexpr char32_t kControlGlyphs[32] = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
};
constexpr char32_t kHouse = U'\u2302';  // byte 127

/// The code point of a short UTF-8 text (one character).
char32_t CodePointOf(std::string_view utf8) {
  const unsigned char lead = static_cast<unsigned char>(utf8[0]);
  if (lead < 0x80) return lead;
  char32_t value = lead & (lead >= 0xF0 ? 0x07 : lead >= 0xE0 ? 0x0F : 0x1F);
  for (size_t k = 1; k < utf8.size(); ++k) value = (value << 6) | (utf8[k] & 0x3F);
  return value;
}

char kLow[128];
const bool kLowReady = [] {
  for (int i = 0; i < 128; ++i) kLow[i] = static_cast<char>(i);
  return true;
}();

}  // namespace

std::string_view Cp437ToUtf8(unsigned char byte) {
  if (byte >= 128) return kHigh[byte - 128];
  (void)kLowReady;
  return std::string_view(&kLow[byte], 1);
}

char32_t Cp437CodePoint(unsigned char byte) {
  static const auto high = [] {
    std::u32string points;
    for (std::string_view c : kHigh) points.push_back(CodePointOf(c));
    return points;
  }();
  if (byte < 32) return kControlGlyphs[byte];
  if (byte == 127) return kHouse;
  if (byte >= 128) return high[byte - 128];
  return byte;
}

void AppendCp437AsUtf8(std::string& out, std::string_view text) {
  for (char c : text) {
    unsigned char b = static_cast<unsigned char>(c);
    if (b < 128)
      out.push_back(c);
    else
      out.append(kHigh[b - 128]);
  }
}

std::string Cp437TextToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendCp437AsUtf8(out, text);
  return out;
}

}  // namespace quorvel
