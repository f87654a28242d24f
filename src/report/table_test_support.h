// SPDX-License-Identifier: MIT
// Helpers shared by the report's tests: the colour texts of a typical color
// line, and the display files cut into lines.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "config/settings.h"
#include "support/fixture.h"

namespace quorvel::test {

/// `n` times the character `c`, for golden lines written out by hand.
inline std::string Rep(char c, int n) { return std::string(n, c); }

/// The colour texts that the line "color 40 33 36 37" gives.
inline Settings ColourSettings() {
  Settings s;
  s.ansi_background = "40";
  s.ansi_frame_color = "33;40";
  s.ansi_highlight_color = "36;40";
  s.ansi_text_color = "37;40";
  return s;
}

/// The lines of a display file, each without its CR LF; a last piece that
/// has no CR LF is kept as it is, so a missing line end shows up.
inline std::vector<std::string> CrLfLines(const std::string& content) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    size_t end = content.find("\r\n", start);
    if (end == std::string::npos) {
      if (start < content.size()) lines.push_back(content.substr(start) + "<no CR LF>");
      return lines;
    }
    lines.push_back(content.substr(start, end - start));
    start = end + 2;
  }
}

/// What a caller sees of a colour-file line: the text without its ESC "["
/// ... control sequences.
inline std::string Visible(std::string_view line) {
  std::string shown;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
      i += 2;
      while (i < line.size() && !(line[i] >= 0x40 && line[i] <= 0x7e)) ++i;
      continue;
    }
    shown += line[i];
  }
  return shown;
}

}  // namespace quorvel::test
