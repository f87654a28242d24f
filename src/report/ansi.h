// SPDX-License-Identifier: MIT
// The ANSI control sequences of NAME.ANS: colour switches (SGR) and the
// cursor moves of its header.
#pragma once

#include <string>
#include <string_view>

namespace quorvel {

/// Appends ESC "[" code "m": the colour texts of the color line are SGR
/// parameters.
inline void AppendColorSwitch(std::string& out, std::string_view code) {
  out += "\x1b[";
  out += code;
  out += 'm';
}

/// ESC "[" code "m" on its own.
inline std::string ColorSwitch(std::string_view code) {
  std::string seq;
  AppendColorSwitch(seq, code);
  return seq;
}

/// ESC "[" row ";1H": column 1 of `row`.
inline std::string CursorToRow(int row) { return "\x1b[" + std::to_string(row) + ";1H"; }

}  // namespace quorvel
