// SPDX-License-Identifier: MIT
// The frame of the table: header, zone bars and footer on the screen and in
// both display files.
#include <string>

#include "base/version.h"
#include "platform/console.h"
#include "platform/screen_text.h"
#include "platform/timing.h"
#include "report/ansi.h"
#include "report/columns.h"
#include "report/report.h"

namespace quorvel {
namespace {

constexpr char kBar = '\xB3';
constexpr char kDouble = '\xCD';
constexpr const char* kCrLf = "\r\n";

std::string TopLine() { return '\xD5' + std::string(77, kDouble) + '\xB8'; }

std::string BottomLine() { return '\xD4' + std::string(77, kDouble) + '\xBE'; }

/// The separator between header, bars and rows: `joint` is 0xD1 where the
/// columns below it open, 0xCF where the columns above it close.
std::string Separator(char joint) {
  return '\xC6' + std::string(50, kDouble) + joint + std::string(10, kDouble) + joint +
         std::string(9, kDouble) + joint + std::string(5, kDouble) + '\xB5';
}

std::string OpeningSeparator() { return Separator('\xD1'); }
std::string ClosingSeparator() { return Separator('\xCF'); }

std::string TitleLine() {
  return kBar + std::string(10, ' ') + "Binkley Style Outbound Viewer: Quorvel" +
         std::string(29, ' ') + kBar;
}

std::string VersionLine() {
  return kBar + std::string(17, ' ') + "***    Version " + std::string(kQuorvelVersion) +
         std::string(16, ' ') + "***" + std::string(19, ' ') + kBar;
}

std::string HeadingLine() {
  return kBar + std::string(10, ' ') + "Node/Point" + std::string(30, ' ') + kBar + " Filedate " +
         kBar + "   Bytes " + kBar + "Files" + kBar;
}

std::string TotalsLine(const RunTotals& totals) {
  return kBar + std::string("  Whole bytes in outboundpath: ") + RightAligned(totals.bytes, 10) +
         " / Whole files in ... : " + RightAligned(totals.files, 7) + std::string(5, ' ') + kBar;
}

std::string FooterVersionLine() {
  return kBar + (" Quorvel Version " + std::string(kQuorvelVersion)) + std::string(53, ' ') +
         kBar;
}

/// A caller's mailbox program waits here for a key; 0x01 is its pause mark.
std::string PressEnterLine() { return std::string(31, ' ') + "Press Enter\x01"; }

// The colour file's own forms of the lines that carry colours.

std::string AnsiTitleLine(const Settings& s) {
  return CursorToRow(2) + kBar + std::string(10, ' ') + ColorSwitch(s.ansi_text_color) +
         "Binkley Style Outbound Viewer: " + ColorSwitch(s.ansi_highlight_color) + "Quorvel" +
         std::string(29, ' ') + ColorSwitch(s.ansi_frame_color) + kBar;
}

// Its stars stand one column further right than in the plain version line.
std::string AnsiVersionLine(const Settings& s) {
  return CursorToRow(3) + kBar + std::string(18, ' ') + ColorSwitch(s.ansi_text_color) +
         "***    Version " + std::string(kQuorvelVersion) + std::string(15, ' ') + "***" +
         std::string(19, ' ') + ColorSwitch(s.ansi_frame_color) + kBar;
}

std::string AnsiHeadingLine(const Settings& s) {
  const std::string text = ColorSwitch(s.ansi_text_color);
  const std::string frame = ColorSwitch(s.ansi_frame_color);
  return CursorToRow(5) + kBar + text + std::string(10, ' ') + "Node/Point" +
         std::string(30, ' ') + frame + kBar + text + " Filedate " + frame + kBar + text +
         "   Bytes " + frame + kBar + text + "Files" + frame + kBar;
}

std::string AnsiTotalsLine(const Settings& s, const RunTotals& totals) {
  const std::string text = ColorSwitch(s.ansi_text_color);
  const std::string frame = ColorSwitch(s.ansi_frame_color);
  return kBar + std::string("   Whole bytes in outboundpath: ") + text +
         RightAligned(totals.bytes, 10) + " " + frame + " / Whole Files in ... : " + text +
         RightAligned(totals.files, 7) + std::string(3, ' ') + frame + kBar;
}

std::string AnsiFooterVersionLine(const Settings& s) {
  return kBar + std::string(2, ' ') + ColorSwitch(s.ansi_text_color) +
         "Quorvel Version " + std::string(kQuorvelVersion) + ColorSwitch(s.ansi_frame_color) +
         std::string(52, ' ') + kBar;
}

void ScreenLine(Console& screen, std::string_view line) {
  screen.Write(line);
  screen.LineEnd();
}

void FileLine(ReplacementFile& file, std::string_view line) {
  file.Write(line);
  file.Write(kCrLf);
}

}  // namespace

bool BeginReport(ReportOutputs& out, Timing& timing) {
  Console& screen = out.screen;
  const Settings& s = out.settings;
  screen.SetColor(kWhite);
  // Every target is checked before anything is shown or logged.
  if (!out.files.Create(screen, timing)) return false;

  if (out.files_in_use) {
    FileLine(out.ascii, TopLine());
    FileLine(out.ascii, TitleLine());
    FileLine(out.ascii, VersionLine());
    FileLine(out.ascii, OpeningSeparator());
    FileLine(out.ascii, HeadingLine());

    // The first line sets the caller's screen up: auto-wrap on, background,
    // clear, then bold in the frame colour, which every later line ends in.
    FileLine(out.ansi, "\x1b[?7h" + ColorSwitch(s.ansi_background) + "\x1b[2J" +
                           ColorSwitch("0;1;" + s.ansi_frame_color) + TopLine());
    FileLine(out.ansi, AnsiTitleLine(s));
    FileLine(out.ansi, AnsiVersionLine(s));
    FileLine(out.ansi, CursorToRow(4) + OpeningSeparator());
    FileLine(out.ansi, AnsiHeadingLine(s));
  }

  ScreenLine(screen, TopLine());
  ScreenLine(screen, TitleLine());
  ScreenLine(screen, VersionLine());
  ScreenLine(screen, OpeningSeparator());
  ScreenLine(screen, HeadingLine());
  return true;
}

void WriteOutboundBar(ReportOutputs& out, std::string_view caption, size_t entry_count) {
  if (entry_count == 0) return;
  const std::string bar_text = FitToWidth(caption, 76);
  const std::string bar = kBar + (" " + bar_text) + kBar;

  // The caption is a piece of its own on the screen: a UTF-8 caption on a
  // UTF-8 screen shows as it is and takes one column a character.
  Console& screen = out.screen;
  ScreenLine(screen, ClosingSeparator());
  screen.Write(std::string(1, kBar) + " ");
  const bool utf8 = screen.ShowsUtf8();
  screen.Write(
      FitToScreenColumns(utf8 ? WholeCharacters(caption, kCaptionLength) : caption, 76, utf8));
  ScreenLine(screen, std::string(1, kBar));
  ScreenLine(screen, OpeningSeparator());
  if (!out.files_in_use) return;

  FileLine(out.ascii, ClosingSeparator());
  FileLine(out.ascii, bar);
  FileLine(out.ascii, OpeningSeparator());

  const Settings& s = out.settings;
  FileLine(out.ansi, ClosingSeparator());
  FileLine(out.ansi, kBar + ColorSwitch(s.ansi_highlight_color) + " " + bar_text +
                         ColorSwitch(s.ansi_frame_color) + kBar);
  FileLine(out.ansi, OpeningSeparator());
}

bool EndReport(ReportOutputs& out, const RunTotals& totals) {
  Console& screen = out.screen;
  ScreenLine(screen, ClosingSeparator());
  ScreenLine(screen, TotalsLine(totals));
  ScreenLine(screen, FooterVersionLine());
  ScreenLine(screen, BottomLine());
  screen.LineEnd();
  screen.LineEnd();
  if (!out.files_in_use) return out.files.Commit(screen);

  FileLine(out.ascii, ClosingSeparator());
  FileLine(out.ascii, TotalsLine(totals));
  FileLine(out.ascii, FooterVersionLine());
  FileLine(out.ascii, BottomLine());
  FileLine(out.ascii, "");
  FileLine(out.ascii, PressEnterLine());
  FileLine(out.ascii, "");
  FileLine(out.ascii, "");

  const Settings& s = out.settings;
  FileLine(out.ansi, ClosingSeparator());
  FileLine(out.ansi, AnsiTotalsLine(s, totals));
  FileLine(out.ansi, AnsiFooterVersionLine(s));
  FileLine(out.ansi, BottomLine());
  FileLine(out.ansi, "");
  FileLine(out.ansi, PressEnterLine());
  FileLine(out.ansi, "");
  FileLine(out.ansi, "");

  return out.files.Commit(screen);
}

}  // namespace quorvel
