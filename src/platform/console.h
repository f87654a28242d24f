// SPDX-License-Identifier: MIT
// The text console the table is drawn on: a cursor on an 80-column screen,
// 16 PC text colours, code-page-437 text.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace quorvel {

constexpr int kScreenWidth = 80;

/// The PC text colours the program writes in.
constexpr int kRed = 4;        // names taken from a nodelist or pointlist
constexpr int kLightGrey = 7;  // the colour a run ends in
constexpr int kLightBlue = 9;  // the values of the information lines
constexpr int kLightRed = 12;  // the title
constexpr int kWhite = 15;     // the table

/// Everything the program writes to the screen goes through one Console.
/// Text is code page 437; columns and rows count from 1.
struct Console {
  virtual ~Console() = default;

  /// Clears the screen and puts the cursor at column 1 of row 1.
  virtual void Clear() = 0;
  /// Sets the text colour (0..15) for everything written after it.
  virtual void SetColor(int color) = 0;
  /// Writes text at the cursor, overwriting what stands there. Control
  /// bytes in it never reach a terminal as such, and a multi-byte UTF-8
  /// text shows as it is on a UTF-8 screen (see screen_text.h); the
  /// program's own sequences go through the other calls only.
  virtual void Write(std::string_view text) = 0;
  /// Ends the current line: the cursor goes to column 1 of the next row.
  virtual void LineEnd() = 0;
  virtual int Column() const = 0;
  virtual int Row() const = 0;
  /// Moves the cursor within the current line; a column below 1 is ignored.
  virtual void MoveToColumn(int column) = 0;
  /// True when something stands on the current line since its start (the
  /// cursor may have moved back onto it).
  virtual bool LineHasText() const = 0;
  /// Shows what has been written so far at once.
  virtual void Flush() = 0;
  /// Writes out every line that has ended, also where the console holds
  /// its output back (a pipe or a file): before a wait.
  virtual void WriteOutLines() { Flush(); }
  /// Writes out everything, an unfinished line too, at the end of the
  /// program; the errno of the first write to standard output that failed,
  /// or 0 when all of it was written or its reader had gone (EPIPE).
  virtual int End() {
    Flush();
    return 0;
  }
  /// True when the console is a real terminal (the tone rings its bell).
  virtual bool IsTerminal() const = 0;
  /// Writes a raw byte sequence that is not text (the terminal bell).
  virtual void Bell() = 0;
  /// True when the screen is UTF-8, so that a multi-byte UTF-8 text takes
  /// the display width of its characters (ScreenColumns).
  virtual bool ShowsUtf8() const { return false; }
  /// Writes `line` (its "\n" included) to standard error without splitting
  /// or adding a line of the screen: when both go to the same place it
  /// waits until the screen's current line has ended, else it goes at once.
  virtual void WriteErrorLine(std::string_view line) = 0;
};

/// Appends the terminal's sequence for colour `color` (0..15; 7, the colour
/// a run ends in, gives the terminal its own colours back).
void AppendColorSequence(int color, std::string* out);

/// Standard input, output and error that are closed at the start are
/// given a descriptor that takes nothing (/dev/null for reading), so that no
/// file the program opens takes their place and writes to standard output
/// fail (EBADF) instead of landing in that file.
void ReserveStandardDescriptors();

/// The console for standard output: the terminal console when it is a
/// terminal (and TERM is not "dumb"), the plain line-buffered one otherwise;
/// `utf8` is whether the screen shows UTF-8 (LocaleIsUtf8).
std::unique_ptr<Console> MakeStandardConsole(bool utf8);

/// True when the locale's character set (from the environment) is UTF-8.
/// Sets the process's LC_CTYPE from the environment to find out: the
/// program asks once, at its start, and hands the answer down.
bool LocaleIsUtf8();

}  // namespace quorvel
