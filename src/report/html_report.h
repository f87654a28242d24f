// SPDX-License-Identifier: MIT
// The table as a web page (html_file): one self-contained HTML5 file with
// the rows of the display files in the colours of NAME.ANS, and per row
// what the JSON report tells beyond the table. It needs no script and makes
// no request; a few inline lines sort the columns when scripts run.
#pragma once

#include <string>
#include <string_view>

#include "config/settings.h"
#include "platform/text_file.h"
#include "report/json_report.h"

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

/// `utf8` with "&", "<", ">", '"' and "'" escaped and the control bytes 0
/// to 31 and 127 shown as their code-page-437 glyphs, so that no text from
/// outside becomes markup or an invisible character.
std::string HtmlText(std::string_view utf8);

/// The whole page (UTF-8), for the rows in `report` and the colours and
/// not-found text of `settings`.
std::string HtmlReportText(const JsonReport& report, const Settings& settings);

/// Writes the page into `file` (made ready before the table) and puts it in
/// place. 0, or the errno of the failure (the previous file then stays).
int WriteHtmlReport(ReplacementFile& file, const JsonReport& report, const Settings& settings);

}  // namespace quorvel
