// SPDX-License-Identifier: MIT
// The colours of the display file NAME.ANS as the web page shows them: its
// SGR colour switches read into the console's 16 colours and their palette.
#pragma once

#include <string_view>

#include "config/settings.h"

namespace quorvel {

/// One of the 16 console colours (0 black ... 15 white) that an ANSI
/// display file's colour switches give its text and its background.
struct ConsoleColors {
  int foreground = 7;
  int background = 0;
  bool bold = false;
  /// The foreground as it shows: bold turns 0..7 into 8..15, as an ANSI
  /// viewer on a PC console does.
  int shown() const { return bold && foreground < 8 ? foreground + 8 : foreground; }
};

/// Applies the parameters of one SGR sequence (the text between ESC "[" and
/// "m", such as "0;1;33;40"): 0 reset, 1 bold, 22 not bold, 30-37 and 90-97
/// foreground, 40-47 and 100-107 background, 39 and 49 the defaults; an
/// empty parameter is 0, anything else changes nothing.
void ApplySgr(std::string_view parameters, ConsoleColors* colors);

/// The colours of the frame, the texts and the highlights as NAME.ANS shows
/// them: its first line sets the background, then resets to bold in the
/// frame colour, and every later switch follows a frame colour.
struct PageColors {
  ConsoleColors frame;
  ConsoleColors text;
  ConsoleColors highlight;
};
PageColors PageColorsOf(const Settings& settings);

/// "#RRGGBB" of console colour 0..15 (the VGA text palette).
std::string_view ConsoleColorHex(int color);

}  // namespace quorvel
