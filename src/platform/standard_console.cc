// SPDX-License-Identifier: MIT
#include "platform/standard_console.h"

#include <unistd.h>

#include <cstdlib>
#include <algorithm>
#include <cstring>

#include "platform/cp437.h"
#include "platform/screen_text.h"
#include "platform/signals.h"

namespace quorvel {
namespace {

// Console colours 0..15 as SGR foreground codes.
constexpr int kSgr[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};

}  // namespace

TerminalConsole::TerminalConsole(FILE* out, bool utf8, bool color)
    : out_(out), utf8_(utf8), color_(color) {}

TerminalConsole::~TerminalConsole() { fflush(out_); }

void TerminalConsole::Raw(std::string_view bytes) { fwrite(bytes.data(), 1, bytes.size(), out_); }

void TerminalConsole::Clear() {
  Raw("\x1b[H\x1b[2J");
  column_ = row_ = 1;
  line_has_text_ = false;
}

void TerminalConsole::SetColor(int color) {
  if (!color_ || color < 0 || color > 15) return;
  // Light grey is the exit colour: the terminal gets its own default back.
  if (color == 7) {
    Raw("\x1b[0m");
    return;
  }
  char seq[16];
  snprintf(seq, sizeof seq, "\x1b[%dm", kSgr[color]);
  Raw(seq);
}

void TerminalConsole::Write(std::string_view text) {
  if (!text.empty()) line_has_text_ = true;
  std::string bytes;
  const size_t columns = AppendScreenText(text, utf8_, &bytes);
  Raw(bytes);
  column_ += static_cast<int>(columns);
}

void TerminalConsole::LineEnd() {
  Raw("\n");
  column_ = 1;
  ++row_;
  line_has_text_ = false;
}

void TerminalConsole::MoveToColumn(int column) {
  if (column < 1) return;
  Raw("\r");
  if (column > 1) {
    char seq[16];
    snprintf(seq, sizeof seq, "\x1b[%dC", column - 1);
    Raw(seq);
  }
  column_ = column;
}

void TerminalConsole::Flush() { fflush(out_); }

void TerminalConsole::Bell() { Raw("\a"); }

PlainConsole::PlainConsole(FILE* out, bool utf8) : out_(out), utf8_(utf8) {}

PlainConsole::~PlainConsole() {
  if (!line_.empty()) PrintLine();
  fflush(out_);
}

void PlainConsole::Clear() {
  line_.clear();
  columns_ = 0;
  column_ = row_ = 1;
}

/// Where `column` (from 0) starts in the line's bytes: on a UTF-8 screen
/// a character may take several.
size_t PlainConsole::ByteOfColumn(size_t column) const {
  if (!utf8_) return column;
  size_t at = 0;
  for (; at < line_.size(); ++at)
    if ((static_cast<unsigned char>(line_[at]) & 0xC0) != 0x80 && column-- == 0) break;
  return at;
}

void PlainConsole::Write(std::string_view text) {
  size_t at = static_cast<size_t>(column_ - 1);
  if (columns_ <= at) {
    // Most text goes at the end of the line: straight into it.
    line_.append(at - columns_, ' ');
    const size_t columns = AppendScreenText(text, utf8_, &line_);
    columns_ = at + columns;
    column_ += static_cast<int>(columns);
    return;
  }
  shown_.clear();
  const size_t columns = AppendScreenText(text, utf8_, &shown_);
  const size_t from = ByteOfColumn(at);
  const size_t to = at + columns < columns_ ? ByteOfColumn(at + columns) : line_.size();
  line_.replace(from, to - from, shown_);
  columns_ = std::max(columns_, at + columns);
  column_ += static_cast<int>(columns);
}

void PlainConsole::PrintLine() {
  line_.push_back('\n');
  fwrite(line_.data(), 1, line_.size(), out_);
  line_.clear();
  columns_ = 0;
}

void PlainConsole::LineEnd() {
  PrintLine();
  column_ = 1;
  ++row_;
}

void PlainConsole::MoveToColumn(int column) {
  if (column >= 1) column_ = column;
}

// Nothing can be shown before its line ends, so there is nothing to flush
// early: lines leave through the stream's buffer.
void PlainConsole::Flush() {}

std::unique_ptr<Console> MakeStandardConsole() {
  bool utf8 = LocaleIsUtf8();
  const char* term = getenv("TERM");
  if (isatty(STDOUT_FILENO) && !(term && strcmp(term, "dumb") == 0)) {
    const char* no_color = getenv("NO_COLOR");
    bool color = !(no_color && *no_color);
    // A run ended by a signal gives the terminal its own colours back.
    ResetColorsOnSignal(color);
    return std::make_unique<TerminalConsole>(stdout, utf8, color);
  }
  // A pipe or a file takes the screen in 64 KiB blocks, not the stream's
  // default 4 KiB: each wait and each line on standard error flushes what
  // has ended before it, so nothing shows later than it would line by line.
  setvbuf(stdout, nullptr, _IOFBF, 65536);
  return std::make_unique<PlainConsole>(stdout, utf8);
}

}  // namespace quorvel
