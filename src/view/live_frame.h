// SPDX-License-Identifier: MIT
// The live view on the terminal: the time it was drawn on the first row,
// the part of the run's screen that fits below it, the failures on the
// last row; at most one screenful of bytes a drawing.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "view/keys.h"
#include "view/screen_buffer.h"

namespace quorvel {

/// What the view shows beside the run's screen.
struct LiveFrame {
  std::string time;                 // "HH:MM:SS" of the drawing
  std::vector<std::string> status;  // failures, each as its stderr line tells it
};

/// The terminal the view is drawn on.
struct FrameSize {
  size_t rows = 24;
  size_t columns = 80;
};

/// The rows of the run's screen that show (below the time, above the
/// status line when there is one).
size_t ScreenRows(FrameSize size, const LiveFrame& frame);

/// The lines of `screen` that hold something (the empty ones after its
/// last text do not count).
size_t UsedLines(const ScreenBuffer& screen);

/// The first line of the screen shown after `key`, for `lines` lines of
/// which `rows` show: the arrows move by a line, the page keys by a page
/// less one line, Home and End to either end; never beyond the last page.
size_t ScrolledTop(size_t top, Key key, size_t lines, size_t rows);

/// The bytes that draw the whole view from line `top` of `screen`.
std::string FrameBytes(const ScreenBuffer& screen, size_t top, FrameSize size,
                       const LiveFrame& frame);

}  // namespace quorvel
