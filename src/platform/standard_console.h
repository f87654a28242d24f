// SPDX-License-Identifier: MIT
// The two consoles on standard output.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/console.h"

namespace quorvel {

/// Standard error as a console sees it: `with_screen` when it goes to the
/// same place as the screen (one terminal, one pipe or file).
struct ErrorStream {
  FILE* file = stderr;
  bool with_screen = false;
};

/// Whether the two open files are one place: the same file or pipe, or the
/// same terminal.
bool SamePlace(int fd, int other_fd);

/// Standard output as the consoles write it. The first write that fails is
/// told at once on standard error ("quorvel: cannot write standard output:
/// REASON") and nothing more is written to it; a reader that has gone
/// (EPIPE) ends the output quietly.
struct ScreenStream {
  ScreenStream(FILE* file, FILE* errors) : file(file), errors(errors) {}
  void Put(std::string_view bytes);
  void Flush();
  /// The errno of the failure that was told, or 0.
  int told() const { return stopped_ == EPIPE ? 0 : stopped_; }

  FILE* file;
  FILE* errors;

 private:
  void Failed(int error);
  int stopped_ = 0;  // the errno that stopped the output
};

/// The lines for standard error, each held back while the screen's line
/// it would split is unfinished, when both go to one place.
struct ErrorLines {
  explicit ErrorLines(ErrorStream stream) : stream_(stream) {}
  /// `line_begun`: something stands on the screen's current line.
  void Add(std::string_view line, bool line_begun, ScreenStream& screen);
  /// After the screen's line has ended: what waited goes out.
  void LineEnded(ScreenStream& screen);
  bool waiting() const { return !waiting_.empty(); }

 private:
  void WriteOut(std::string_view lines, ScreenStream& screen);
  ErrorStream stream_;
  std::string waiting_;
};

/// A terminal: escape sequences for clearing, colours and cursor moves;
/// output shown at once where Flush is called.
struct TerminalConsole : Console {
  TerminalConsole(FILE* out, bool utf8, bool color, ErrorStream err = {});
  ~TerminalConsole() override;
  void Clear() override;
  void SetColor(int color) override;
  void Write(std::string_view text) override;
  void LineEnd() override;
  int Column() const override { return column_; }
  int Row() const override { return row_; }
  void MoveToColumn(int column) override;
  bool LineHasText() const override { return line_has_text_; }
  void Flush() override;
  int End() override;
  bool IsTerminal() const override { return true; }
  void Bell() override;
  bool ShowsUtf8() const override { return utf8_; }
  void WriteErrorLine(std::string_view line) override;

 private:
  void Raw(std::string_view bytes);
  ScreenStream out_;
  bool utf8_;
  bool color_;
  ErrorLines errors_;
  int column_ = 1;
  int row_ = 1;
  bool line_has_text_ = false;
};

/// A pipe or a file: no escape sequences. The current line is kept in a
/// buffer in which cursor moves and overwrites take effect, and is printed
/// as it finally stands when it ends (an unfinished line at exit).
struct PlainConsole : Console {
  PlainConsole(FILE* out, bool utf8, ErrorStream err = {});
  ~PlainConsole() override;
  void Clear() override;
  void SetColor(int) override {}
  void Write(std::string_view text) override;
  void LineEnd() override;
  int Column() const override { return column_; }
  int Row() const override { return row_; }
  void MoveToColumn(int column) override;
  bool LineHasText() const override { return !line_.empty(); }
  void Flush() override;
  void WriteOutLines() override;
  int End() override;
  bool IsTerminal() const override { return false; }
  void Bell() override {}
  bool ShowsUtf8() const override { return utf8_; }
  void WriteErrorLine(std::string_view line) override;

 private:
  void PrintLine();
  size_t ByteOfColumn(size_t column) const;
  ScreenStream out_;
  bool utf8_;
  ErrorLines errors_;
  std::string line_;    // the line's bytes as they are written out
  size_t columns_ = 0;  // the screen columns of line_
  std::string shown_;   // a text written over the line, reused
  int column_ = 1;
  int row_ = 1;
};

}  // namespace quorvel
