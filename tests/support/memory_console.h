// SPDX-License-Identifier: MIT
// An in-memory screen for tests: records every character with its colour.
#pragma once

#include <string>
#include <vector>

#include "platform/console.h"

namespace quorvel {

struct ScreenCell {
  char ch = ' ';
  int color = 7;
};

/// A screen of unlimited rows; lines grow as text is written (no wrap).
struct MemoryConsole : Console {
  void Clear() override;
  void SetColor(int color) override { color_ = color; }
  void Write(std::string_view text) override;
  void LineEnd() override;
  int Column() const override { return column_; }
  int Row() const override { return row_; }
  void MoveToColumn(int column) override;
  bool LineHasText() const override { return !rows[row_ - 1].empty(); }
  void Flush() override {
    ++flushes;
    shown = Text();
  }
  bool IsTerminal() const override { return false; }
  void Bell() override { ++bells; }
  void WriteErrorLine(std::string_view line) override { error_lines.append(line); }

  /// The text of row `row` (1-based), trailing cells as written.
  std::string Line(int row) const;
  /// All rows joined with "\n", each as written.
  std::string Text() const;
  /// The colour of the cell at row/column, or -1 when nothing stands there.
  int ColorAt(int row, int column) const;
  int color() const { return color_; }

  std::vector<std::vector<ScreenCell>> rows{1};
  int flushes = 0;
  /// The screen as the last Flush showed it: what a viewer saw while the
  /// program went on to something slow.
  std::string shown;
  int bells = 0;
  int clears = 0;
  /// What went to standard error, in order.
  std::string error_lines;

 private:
  int color_ = 7;
  int column_ = 1;
  int row_ = 1;
};

}  // namespace quorvel
