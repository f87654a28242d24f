// SPDX-License-Identifier: MIT
#include "view/live_frame.h"

#include <algorithm>

namespace quorvel {
namespace {

/// The cursor to column 1 of `row` (from 1).
void AppendRowStart(size_t row, std::string* out) {
  out->append("\x1b[");
  out->append(std::to_string(row));
  out->append(";1H");
}

/// A line of the view's own (the time, the status) in `color`.
ScreenLine OwnLine(const std::string& text, bool utf8, int color) {
  ScreenBuffer line(utf8, true);
  line.SetColor(color);
  line.Write(text);
  return line.lines()[0];
}

std::string StatusText(const std::vector<std::string>& status) {
  std::string text;
  for (const std::string& failure : status) {
    if (!text.empty()) text += " / ";
    text += failure;
  }
  return text;
}

}  // namespace

size_t ScreenRows(FrameSize size, const LiveFrame& frame) {
  const size_t own = 1 + (frame.status.empty() ? 0 : 1);
  return size.rows > own ? size.rows - own : 0;
}

size_t UsedLines(const ScreenBuffer& screen) {
  const std::vector<ScreenLine>& lines = screen.lines();
  size_t used = lines.size();
  while (used > 0 && lines[used - 1].characters.empty()) --used;
  return used;
}

size_t ScrolledTop(size_t top, Key key, size_t lines, size_t rows) {
  const size_t last = lines > rows ? lines - rows : 0;
  const size_t page = rows > 1 ? rows - 1 : 1;
  switch (key) {
    case Key::kUp: top = top > 0 ? top - 1 : 0; break;
    case Key::kDown: ++top; break;
    case Key::kPageUp: top = top > page ? top - page : 0; break;
    case Key::kPageDown: top += page; break;
    case Key::kHome: top = 0; break;
    case Key::kEnd: top = last; break;
    default: break;
  }
  return std::min(top, last);
}

std::string FrameBytes(const ScreenBuffer& screen, size_t top, FrameSize size,
                       const LiveFrame& frame) {
  const bool utf8 = screen.ShowsUtf8();
  const bool color = screen.color();
  std::string out;
  // The terminal's colour is not known: the first line sets its own.
  int current = -1;
  auto row = [&](size_t at, const ScreenLine& line) {
    AppendRowStart(at, &out);
    AppendLineBytes(line, size.columns, utf8, color, &current, &out);
    // The rest of the row is cleared in the terminal's own colours.
    if (color && current != kLightGrey) {
      AppendColorSequence(kLightGrey, &out);
      current = kLightGrey;
    }
    out.append("\x1b[K");
  };
  if (size.rows == 0) return out;
  row(1, OwnLine(frame.time, utf8, kWhite));
  const std::vector<ScreenLine>& lines = screen.lines();
  const size_t rows = ScreenRows(size, frame);
  const size_t used = UsedLines(screen);
  const ScreenLine blank;
  for (size_t k = 0; k < rows; ++k) row(2 + k, top + k < used ? lines[top + k] : blank);
  if (!frame.status.empty()) row(size.rows, OwnLine(StatusText(frame.status), utf8, kLightRed));
  return out;
}

}  // namespace quorvel
