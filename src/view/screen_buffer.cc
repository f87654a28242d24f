// SPDX-License-Identifier: MIT
#include "view/screen_buffer.h"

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

void ScreenBuffer::Write(std::string_view text) {
  shown_.clear();
  AppendScreenCharacters(text, utf8_, &shown_);
  ScreenLine& line = lines_[row_];
  const size_t at = static_cast<size_t>(column_ - 1);
  const size_t end = at + shown_.size();
  if (line.characters.size() < end) {
    // Columns skipped by a move stand blank, in the colour of the text.
    line.characters.resize(end, U' ');
    line.colors.resize(end, color_);
  }
  line.characters.replace(at, shown_.size(), shown_);
  for (size_t k = at; k < end; ++k) line.colors[k] = color_;
  column_ += static_cast<int>(shown_.size());
}

void ScreenBuffer::LineEnd() {
  ++row_;
  if (lines_.size() <= row_) lines_.resize(row_ + 1);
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
  size_t run = 0;
  while (run < shown) {
    const uint8_t wanted = line.colors[run];
    size_t end = run + 1;
    while (end < shown && line.colors[end] == wanted) ++end;
    if (color && *current != wanted) {
      AppendColorSequence(wanted, out);
      *current = wanted;
    }
    AppendScreenBytes(std::u32string_view(line.characters).substr(run, end - run), utf8, out);
    run = end;
  }
}

}  // namespace quorvel
