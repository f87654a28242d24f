// SPDX-License-Identifier: MIT
#include "support/memory_console.h"

namespace quorvel {

// Keeps the screen as rows of cells, each holding a character and the colour current when it was
// written, behind a cursor whose row and column count from 1. Clear leaves one empty row because
// Write indexes the cursor's row unchecked, and it keeps the colour.
void MemoryConsole::Clear() {
  rows.assign(1, {});
  row_ = 1;
  column_ = 1;
  ++clears;
}

void MemoryConsole::Write(std::string_view text) {
  auto& line = rows[row_ - 1];
  for (char c : text) {
    // Growing to the cursor fills any gap with default cells: after MoveToColumn(5) on an empty
    // row, four blanks precede the text.
    if (static_cast<size_t>(column_) > line.size()) line.resize(column_);
    line[column_ - 1] = ScreenCell{c, color_};
    ++column_;
  }
}

void MemoryConsole::LineEnd() {
  ++row_;
  column_ = 1;
  if (rows.size() < static_cast<size_t>(row_)) rows.resize(row_);
}

void MemoryConsole::MoveToColumn(int column) {
  if (column >= 1) column_ = column;
}

std::string MemoryConsole::Line(int row) const {
  std::string s;
  if (row < 1 || static_cast<size_t>(row) > rows.size()) return s;
  for (const ScreenCell& cell : rows[row - 1]) s += cell.ch;
  return s;
}

std::string MemoryConsole::Text() const {
  std::string s;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (i) s += '\n';
    s += Line(static_cast<int>(i) + 1);
  }
  return s;
}

int MemoryConsole::ColorAt(int row, int column) const {
  if (row < 1 || static_cast<size_t>(row) > rows.size()) return -1;
  const auto& line = rows[row - 1];
  if (column < 1 || static_cast<size_t>(column) > line.size()) return -1;
  return line[column - 1].color;
}

}  // namespace quorvel
