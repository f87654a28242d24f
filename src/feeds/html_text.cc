// SPDX-License-Identifier: MIT
#include "feeds/html_text.h"

#include <array>

#include "base/right_aligned.h"
#include "platform/timing.h"
#include "text/cp437.h"

namespace quorvel {
namespace {

using namespace std::string_view_literals;

// Code page 437's glyphs of the control bytes 0 to 31; 127 is "⌂".
constexpr std::string_view kControlGlyphs[32] = {
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",
    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼",
};

/// Whether a byte stands on the page as it is: 0 no, 1 yes, 2 only when
/// the text is UTF-8 already.
constexpr std::array<uint8_t, 256> kStandsAsItIs = [] {
  std::array<uint8_t, 256> stands{};
  for (int b = 32; b < 127; ++b) stands[b] = 1;
  for (char c : std::string_view("&<>\"'")) stands[static_cast<unsigned char>(c)] = 0;
  for (int b = 128; b < 256; ++b) stands[b] = 2;
  return stands;
}();

}  // namespace

void AppendHtmlText(std::string& out, std::string_view text, bool cp437) {
  const uint8_t stands = cp437 ? 1 : 3;  // the kStandsAsItIs values that stand
  size_t plain = 0;                      // start of the run of bytes that stand as they are
  for (size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    if (kStandsAsItIs[static_cast<unsigned char>(ch)] & stands) continue;
    const unsigned char b = static_cast<unsigned char>(ch);
    std::string_view shown;
    switch (ch) {
      case '&': shown = "&amp;"sv; break;
      case '<': shown = "&lt;"sv; break;
      case '>': shown = "&gt;"sv; break;
      case '"': shown = "&quot;"sv; break;
      case '\'': shown = "&#39;"sv; break;
      default:
        if (b < 32)
          shown = kControlGlyphs[b];
        else if (b == 127)
          shown = "⌂"sv;
        else if (b >= 128 && cp437)
          shown = Cp437ToUtf8(b);
        else
          continue;
    }
    out.append(text, plain, i - plain);
    out += shown;
    plain = i + 1;
  }
  out.append(text, plain, text.size() - plain);
}

std::string HtmlText(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  AppendHtmlText(out, utf8, false);
  return out;
}

std::string PageText(std::string_view cp437) {
  std::string text;
  AppendHtmlText(text, cp437, true);
  return text;
}

std::string ShortTime(long long unix_seconds) {
  const LocalTime t = ToLocalTime(unix_seconds);
  std::string text;
  AppendRightAligned(text, t.year, 4, '0');
  text += '-';
  AppendRightAligned(text, t.month, 2, '0');
  text += '-';
  AppendRightAligned(text, t.day, 2, '0');
  text += ' ';
  AppendRightAligned(text, t.hour, 2, '0');
  text += ':';
  AppendRightAligned(text, t.minute, 2, '0');
  return text;
}

void AddPlural(TextPiece& p, int64_t n, std::string_view one, std::string_view many) {
  p.Number(n);
  p << ' ' << (n == 1 ? one : many);
}

std::string Plural(int64_t n, std::string_view one, std::string_view many) {
  TextPiece p;
  AddPlural(p, n, one, many);
  std::string text;
  p.AppendTo(text);
  return text;
}

}  // namespace quorvel
