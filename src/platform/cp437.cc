// SPDX-License-Identifier: MIT
#include "platform/cp437.h"

#include <langinfo.h>
#include <locale.h>
#include <strings.h>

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

// Backs the one-byte views that Cp437ToUtf8 returns for ASCII, which need storage that outlives
// the call.
char kLow[128];
// Initialized for its side effect: the lambda fills kLow during static initialization.
const bool kLowReady = [] {
  for (int i = 0; i < 128; ++i) kLow[i] = static_cast<char>(i);
  return true;
}();

}  // namespace

// The view points into static storage, so the caller frees nothing, but it must use the view's
// length: a low byte has no terminator after it. Byte 128 maps to kHigh[0], "Ç".
std::string_view Cp437ToUtf8(unsigned char byte) {
  if (byte >= 128) return kHigh[byte - 128];
  (void)kLowReady;
  return std::string_view(&kLow[byte], 1);
}

std::string Cp437TextToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Where char is signed, byte 0x80 would be -128, pass the test below and be copied raw.
    unsigned char b = static_cast<unsigned char>(c);
    if (b < 128)
      out.push_back(c);
    else
      out.append(kHigh[b - 128]);
  }
  return out;
}

bool LocaleIsUtf8() {
  // Evaluated on the first call only; later changes to the environment do not alter the answer.
  static const bool utf8 = [] {
    setlocale(LC_CTYPE, "");
    const char* set = nl_langinfo(CODESET);
    return set && (strcasecmp(set, "UTF-8") == 0 || strcasecmp(set, "utf8") == 0);
  }();
  return utf8;
}

}  // namespace quorvel
