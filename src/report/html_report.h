// SPDX-License-Identifier: MIT
// The table as a web page (html_file): one self-contained HTML5 file with
// the rows of the display files in the colours of NAME.ANS, and per row
// what the JSON report tells beyond the table. It needs no script and makes
// no request; a few inline lines sort the columns when scripts run. On a
// narrow screen (a phone) each row folds onto three lines.
#pragma once

#include <string>
#include <string_view>

#include "config/settings.h"
#include "platform/replacement_file.h"
#include "report/queue_report.h"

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

/// The page's one script, and the CSP source that allows it and nothing
/// else: 'sha256-' and the Base64 of the SHA-256 of its exact bytes.
std::string_view PageScript();
std::string PageScriptSource();

/// The web page as a writer of the queue's records, into `file` (made ready
/// before the table by the output set, which also puts it in place). The
/// rows go out as they come; only the addresses without a row, listed below
/// the table, wait for the end of the run.
class HtmlReportWriter : public QueueReportWriter {
 public:
  HtmlReportWriter(TextOutput& file, const Settings& settings) : file_(file), settings_(settings) {}

  void BeginRun(long long started) override;
  void BeginZoneArea(const ZoneAreaRecord& area) override;
  void Row(const AddressRecord& row) override;
  void Other(const AddressRecord& other) override;
  void EndZoneArea(const ZoneAreaRecord& area, const ZoneAreaSummary& summary) override;
  void EndRun(const RunSummary& run) override;

 private:
  void Flush();

  TextOutput& file_;
  const Settings& settings_;
  std::string text_;    // what is made and not yet handed to the file
  std::string others_;  // the rows of the table below the queue
  long long started_ = 0;
};

}  // namespace quorvel
