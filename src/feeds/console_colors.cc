// SPDX-License-Identifier: MIT
#include "feeds/console_colors.h"

#include <algorithm>

namespace quorvel {
namespace {

// The VGA text palette, in console order (0 black, 1 blue, ... 15 white).
constexpr std::string_view kPalette[16] = {
    "#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500", "#AAAAAA",
    "#555555", "#5555FF", "#55FF55", "#55FFFF", "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF",
};

// ANSI colour order (black, red, green, yellow, blue, magenta, cyan, white)
// to console order.
constexpr int kAnsiToConsole[8] = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

void ApplySgr(std::string_view parameters, ConsoleColors* c) {
  size_t at = 0;
  for (;;) {
    const size_t end = std::min(parameters.find(';', at), parameters.size());
    const std::string_view p = parameters.substr(at, end - at);
    int n = 0;
    bool number = p.size() <= 3;
    for (char ch : p) {
      if (ch < '0' || ch > '9') number = false;
      n = n * 10 + (ch - '0');
    }
    if (number) {
      if (n == 0) {
        *c = ConsoleColors{};
      } else if (n == 1) {
        c->bold = true;
      } else if (n == 22) {
        c->bold = false;
      } else if (n >= 30 && n <= 37) {
        c->foreground = kAnsiToConsole[n - 30];
      } else if (n == 39) {
        c->foreground = 7;
      } else if (n >= 40 && n <= 47) {
        c->background = kAnsiToConsole[n - 40];
      } else if (n == 49) {
        c->background = 0;
      } else if (n >= 90 && n <= 97) {
        c->foreground = kAnsiToConsole[n - 90] + 8;
      } else if (n >= 100 && n <= 107) {
        c->background = kAnsiToConsole[n - 100] + 8;
      }
    }
    if (end >= parameters.size()) break;
    at = end + 1;
  }
}

PageColors PageColorsOf(const Settings& s) {
  ConsoleColors base;
  ApplySgr(s.ansi_background, &base);
  ApplySgr("0;1;" + s.ansi_frame_color, &base);
  PageColors colors{base, base, base};
  ApplySgr(s.ansi_text_color, &colors.text);
  ApplySgr(s.ansi_highlight_color, &colors.highlight);
  return colors;
}

std::string_view ConsoleColorHex(int color) { return kPalette[color & 15]; }

}  // namespace quorvel
