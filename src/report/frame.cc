// SPDX-License-Identifier: MIT
// The frame of the table: header, zone bars and footer on the screen and in
// both display files.
#include "report/frame.h"

#include <string>

#include "base/right_aligned.h"
#include "platform/console.h"
#include "platform/timing.h"
#include "report/ansi.h"
#include "report/box_line.h"
#include "report/table_words.h"

namespace quorvel {
namespace {

constexpr char kBar = '\xB3';
constexpr char kDouble = '\xCD';
constexpr const char* kCrLf = "\r\n";
/// Every line of the box is 79 columns: a bar, 77 inside, a bar.
constexpr size_t kInside = 78;  // the columns before the closing bar

using R = SpanRole;

/// A line of the frame alone: `left`, 77 double bars, `right`.
BoxLine EdgeLine(char left, char right) {
  BoxLine line;
  line.Add(R::kFrame, left + std::string(77, kDouble) + right);
  return line;
}

BoxLine TopLine() { return EdgeLine('\xD5', '\xB8'); }
BoxLine BottomLine() { return EdgeLine('\xD4', '\xBE'); }

/// The separator between header, bars and rows: `joint` is 0xD1 where the
/// columns below it open, 0xCF where the columns above it close.
BoxLine Separator(char joint) {
  BoxLine line;
  line.Add(R::kFrame, "\xC6" + std::string(50, kDouble) + joint + std::string(10, kDouble) + joint +
                          std::string(9, kDouble) + joint + std::string(5, kDouble) + "\xB5");
  return line;
}

BoxLine OpeningSeparator() { return Separator('\xD1'); }
BoxLine ClosingSeparator() { return Separator('\xCF'); }

BoxLine TitleLine() {
  BoxLine line;
  line.Add(R::kFrame, std::string(1, kBar) + std::string(10, ' '))
      .Add(R::kText, kTitleWords)
      .Add(R::kHighlight, kTitleName)
      .PadTo(kInside)
      .Add(R::kFrame, std::string(1, kBar));
  return line;
}

/// The version between two "***". The colour file's first "***" stands one
/// column further right than the screen's and the plain file's (`indent`
/// 18 there, 17 here); the second stands in the same place in both.
BoxLine VersionLine(size_t indent) {
  BoxLine line;
  line.Add(R::kFrame, std::string(1, kBar) + std::string(indent, ' '))
      .Add(R::kText, TitleVersionText())
      .PadTo(56)
      .Add(R::kText, kVersionEnd)
      .PadTo(kInside)
      .Add(R::kFrame, std::string(1, kBar));
  return line;
}

// A heading with a blank on each side, appended: g++ 12 at -O3 warns of an
// overlapping copy in the concatenation " " + text + " ".
std::string Blanked(std::string_view heading) {
  std::string text = " ";
  text.append(heading).append(" ");
  return text;
}

BoxLine HeadingLine() {
  BoxLine line;
  line.Add(R::kFrame, std::string(1, kBar))
      .Add(R::kText, std::string(10, ' ') + std::string(kAddressHeading))
      .PadTo(51)
      .Add(R::kFrame, std::string(1, kBar))
      .Add(R::kText, Blanked(kDateHeading))
      .Add(R::kFrame, std::string(1, kBar))
      .Add(R::kText, RightAligned(kBytesHeading, kBytesWidth) + " ")
      .Add(R::kFrame, std::string(1, kBar))
      .Add(R::kText, RightAligned(kFilesHeading, kFilesWidth))
      .Add(R::kFrame, std::string(1, kBar));
  return line;
}

/// The run's totals. The two display files say it differently (`ansi`):
/// the colour file's label stands one column further right, writes "Files"
/// with a capital and has a blank after the byte count; the screen shows
/// the plain file's line. A number too wide for its column is written whole
/// and the line grows: the blanks after the file count are a fixed run.
BoxLine TotalsLine(const RunTotals& totals, bool ansi) {
  BoxLine line;
  line.Add(R::kFrame, std::string(1, kBar) + (ansi ? "   " : "  ") + std::string(kTotalBytesLabel))
      .Add(R::kText, RightAligned(totals.bytes, kTotalBytesWidth) + (ansi ? " " : ""))
      .Add(R::kFrame, ansi ? kAnsiTotalFilesLabel : kTotalFilesLabel)
      .Add(R::kText, RightAligned(totals.files, kTotalFilesWidth) + std::string(ansi ? 3 : 5, ' '))
      .Add(R::kFrame, std::string(1, kBar));
  return line;
}

/// The version under the totals; in the colour file one column further
/// right (`indent` 2 there, 1 here), its blanks after it in the frame
/// colour.
BoxLine FooterVersionLine(size_t indent) {
  BoxLine line;
  line.Add(R::kFrame, std::string(1, kBar) + std::string(indent, ' '))
      .Add(R::kText, FooterVersionText())
      .Add(R::kFrame, "")
      .PadTo(kInside)
      .Add(R::kFrame, std::string(1, kBar));
  return line;
}

/// A caller's mailbox program waits here for a key; 0x01 is its pause mark.
/// The display files only.
std::string PressEnterLine() { return std::string(31, ' ') + "Press Enter\x01"; }

void FileLine(ReplacementFile& file, std::string_view line) {
  file.Write(line);
  file.Write(kCrLf);
}

/// `line` into NAME.ANS after `prefix` (the header's cursor moves).
void AnsiLine(ReportOutputs& out, const BoxLine& line, std::string prefix = {}) {
  line.AppendAnsi(prefix, out.ansi_switches);
  FileLine(out.ansi, prefix);
}

}  // namespace

bool BeginReport(ReportOutputs& out, Timing& timing) {
  Console& screen = out.screen;
  const Settings& s = out.settings;
  screen.SetColor(kWhite);
  // Every target is checked before anything is shown or logged.
  if (!out.files.Create(screen, timing)) return false;

  const BoxLine header[] = {TopLine(), TitleLine(), VersionLine(17), OpeningSeparator(),
                            HeadingLine()};
  if (out.files_in_use) {
    for (const BoxLine& line : header) FileLine(out.ascii, line.Plain());

    // The colour file's header places each line with a cursor move. Its
    // first line sets the caller's screen up: auto-wrap on, background,
    // clear, then bold in the frame colour, which every later line ends in.
    AnsiLine(out, header[0],
             "\x1b[?7h" + ColorSwitch(s.ansi_background) + "\x1b[2J" +
                 ColorSwitch("0;1;" + s.ansi_frame_color));
    AnsiLine(out, header[1], CursorToRow(2));
    AnsiLine(out, VersionLine(18), CursorToRow(3));
    AnsiLine(out, header[3], CursorToRow(4));
    AnsiLine(out, header[4], CursorToRow(5));
  }

  for (const BoxLine& line : header) WriteScreenLine(screen, line);
  return true;
}

void WriteOutboundBar(ReportOutputs& out, std::string_view caption, size_t entry_count) {
  if (entry_count == 0) return;
  BoxLine bar;
  bar.Add(R::kFrame, std::string(1, kBar))
      .Add(R::kHighlight, " ")
      .Fit(R::kHighlight, caption, kBarCaptionWidth, kCaptionLength)
      .Add(R::kFrame, std::string(1, kBar));
  // The screen has the three lines first, then the display files.
  const BoxLine lines[] = {ClosingSeparator(), bar, OpeningSeparator()};
  for (const BoxLine& line : lines) WriteScreenLine(out.screen, line);
  if (!out.files_in_use) return;
  for (const BoxLine& line : lines) FileLine(out.ascii, line.Plain());
  for (const BoxLine& line : lines) AnsiLine(out, line);
}

bool EndReport(ReportOutputs& out, const RunTotals& totals) {
  Console& screen = out.screen;
  WriteScreenLine(screen, ClosingSeparator());
  WriteScreenLine(screen, TotalsLine(totals, false));
  WriteScreenLine(screen, FooterVersionLine(1));
  WriteScreenLine(screen, BottomLine());
  screen.LineEnd();
  screen.LineEnd();
  if (!out.files_in_use) return out.files.Commit(screen);

  // Below the box, the display files only: the caller's pause.
  auto pause = [](ReplacementFile& file) {
    FileLine(file, "");
    FileLine(file, PressEnterLine());
    FileLine(file, "");
    FileLine(file, "");
  };
  FileLine(out.ascii, ClosingSeparator().Plain());
  FileLine(out.ascii, TotalsLine(totals, false).Plain());
  FileLine(out.ascii, FooterVersionLine(1).Plain());
  FileLine(out.ascii, BottomLine().Plain());
  pause(out.ascii);

  AnsiLine(out, ClosingSeparator());
  AnsiLine(out, TotalsLine(totals, true));
  AnsiLine(out, FooterVersionLine(2));
  AnsiLine(out, BottomLine());
  pause(out.ansi);
  return out.files.Commit(screen);
}

}  // namespace quorvel
