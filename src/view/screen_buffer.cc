// SPDX-License-Identifier: MIT
#include "view/screen_buffer.h"

#include <algorithm>

#include "text/display_width.h"
#include "text/screen_text.h"

namespace quorvel {

ScreenBuffer::ScreenBuffer(bool utf8, bool color) : utf8_(utf8), color_on_(color) {}

void ScreenBuffer::Clear() {
  lines_.assign(1, ScreenLine{});
  row_ = 0;
  column_ = 1;
}

void ScreenBuffer::SetColor(int color) {
  if (color >= 0 && color <= 15) color_ = static_cast<uint8_t>(color);
}

namespace {

/// Puts `c` (of `width` columns, 1 or 2) at column `at` (from 0), and
/// blanks what is left of a wide character it overwrites half of.
void Put(ScreenLine& line, size_t at, char32_t c, int width, uint8_t color) {
  const size_t end = at + static_cast<size_t>(width);
  if (line.characters.size() < end) {
    // Columns skipped by a move stand blank, in the colour of the text.
    line.characters.resize(end, U' ');
    line.colors.resize(end, color);
  }
  std::u32string& cells = line.characters;
  if (cells[at] == ScreenLine::kWideRest) cells[at - 1] = U' ';
  if (end < cells.size() && cells[end] == ScreenLine::kWideRest) cells[end] = U' ';
  if (!line.marks.empty())
    std::erase_if(line.marks,
                  [&](const auto& mark) { return mark.first >= at && mark.first < end; });
  cells[at] = c;
  line.colors[at] = color;
  if (width == 2) {
    cells[at + 1] = ScreenLine::kWideRest;
    line.colors[at + 1] = color;
  }
}

}  // namespace

void ScreenBuffer::Write(std::string_view text) {
  shown_.clear();
  AppendScreenCharacters(text, utf8_, &shown_);
  ScreenLine& line = lines_[row_];
  size_t at = static_cast<size_t>(column_ - 1);
  for (char32_t c : shown_) {
    const int width = utf8_ ? DisplayWidth(c) : 1;
    if (width == 0) {
      // With the character before it; at the line's start it has none.
      if (at > 0 && at <= line.characters.size()) line.marks.emplace_back(at - 1, c);
      continue;
    }
    Put(line, at, c, width, color_);
    at += static_cast<size_t>(width);
  }
  column_ = static_cast<int>(at) + 1;
}

void ScreenBuffer::LineEnd() {
  ++row_;
  if (lines_.size() <= row_) {
    // A line of the table is taken whole, in one piece for each column.
    ScreenLine& line = lines_.emplace_back();
    line.characters.reserve(kScreenWidth);
    line.colors.reserve(kScreenWidth);
  }
  column_ = 1;
}

void ScreenBuffer::MoveToColumn(int column) {
  if (column >= 1) column_ = column;
}

void ScreenBuffer::WriteErrorLine(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  constexpr std::string_view kPrefix = "quorvel: ";
  if (line.substr(0, kPrefix.size()) == kPrefix) line.remove_prefix(kPrefix.size());
  failures_.emplace_back(line);
}

void AppendLineBytes(const ScreenLine& line, size_t columns, bool utf8, bool color, int* current,
                     std::string* out) {
  const size_t shown = std::min(columns, line.characters.size());
  std::u32string run;
  auto flush = [&] {
    AppendScreenBytes(run, utf8, out);
    run.clear();
  };
  for (size_t at = 0; at < shown; ++at) {
    const char32_t c = line.characters[at];
    if (c == ScreenLine::kWideRest) continue;
    const uint8_t wanted = line.colors[at];
    if (color && *current != wanted) {
      flush();
      AppendColorSequence(wanted, out);
      *current = wanted;
    }
    // A wide character that the terminal's width cuts in half: a blank.
    const bool cut = at + 1 == shown && at + 1 < line.characters.size() &&
                     line.characters[at + 1] == ScreenLine::kWideRest;
    run.push_back(cut ? U' ' : c);
    for (const auto& [column, mark] : line.marks)
      if (column == at && !cut) run.push_back(mark);
  }
  flush();
}

}  // namespace quorvel
