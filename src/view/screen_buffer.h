// SPDX-License-Identifier: MIT
// The screen of a run kept in memory, as a terminal would show it, so that
// a view can draw the part of it that fits the terminal, again and again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/console.h"

namespace quorvel {

/// One line of the kept screen: a character and a colour per column. A
/// wide character stands in its first column, kWideRest in its second; a
/// combining or zero-width character is kept with the column before it.
struct ScreenLine {
  static constexpr char32_t kWideRest = 0xFFFFFFFF;
  std::u32string characters;
  std::vector<uint8_t> colors;
  /// The zero-width characters after the character of a column, in order.
  std::vector<std::pair<size_t, char32_t>> marks;
};

/// A console whose rows grow as they are written (no wrap, no scrolling):
/// cursor moves and overwrites take effect as on a terminal. The lines for
/// standard error are kept as failures instead, without their line ends.
struct ScreenBuffer : Console {
  /// `utf8`: the screen shows UTF-8 (as the run's console would);
  /// `color`: colours are drawn.
  ScreenBuffer(bool utf8, bool color);

  void Clear() override;
  void SetColor(int color) override;
  void Write(std::string_view text) override;
  void LineEnd() override;
  int Column() const override { return column_; }
  int Row() const override { return static_cast<int>(row_) + 1; }
  void MoveToColumn(int column) override;
  bool LineHasText() const override { return !lines_[row_].characters.empty(); }
  void Flush() override {}
  bool IsTerminal() const override { return false; }
  void Bell() override {}
  bool ShowsUtf8() const override { return utf8_; }
  void WriteErrorLine(std::string_view line) override;

  /// The lines written so far; the last one is the cursor's, and empty
  /// when the screen ended with a line end.
  const std::vector<ScreenLine>& lines() const { return lines_; }
  /// What went to standard error, each line without "quorvel: " and its
  /// line end.
  const std::vector<std::string>& failures() const { return failures_; }
  bool color() const { return color_on_; }

 private:
  bool utf8_;
  bool color_on_;
  uint8_t color_ = kLightGrey;
  std::vector<ScreenLine> lines_{1};
  size_t row_ = 0;
  int column_ = 1;
  std::u32string shown_;  // the characters of a text, reused
  std::vector<std::string> failures_;
};

/// Appends the bytes that draw `line` from column 1 to at most `columns`
/// columns: its characters (UTF-8 on a UTF-8 screen), with a colour switch
/// where the colour changes when `color` is on; `*current` is the colour
/// the terminal is in, and is updated.
void AppendLineBytes(const ScreenLine& line, size_t columns, bool utf8, bool color, int* current,
                     std::string* out);

}  // namespace quorvel
