// SPDX-License-Identifier: MIT
#include "platform/standard_console.h"

#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/signals.h"
#include "text/cp437.h"
#include "text/screen_text.h"

namespace quorvel {
namespace {

// Console colours 0..15 as SGR foreground codes.
constexpr int kSgr[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};

}  // namespace

void AppendColorSequence(int color, std::string* out) {
  if (color < 0 || color > 15) return;
  if (color == 7) {
    out->append("\x1b[0m");
    return;
  }
  char seq[16];
  snprintf(seq, sizeof seq, "\x1b[%dm", kSgr[color]);
  out->append(seq);
}

bool SamePlace(int fd, int other_fd) {
  struct stat a {
  }, b{};
  if (fstat(fd, &a) != 0 || fstat(other_fd, &b) != 0) return false;
  if (a.st_dev == b.st_dev && a.st_ino == b.st_ino) return true;
  // One terminal reached through two device names.
  return S_ISCHR(a.st_mode) && S_ISCHR(b.st_mode) && a.st_rdev == b.st_rdev;
}

void ScreenStream::Failed(int error) {
  if (stopped_) return;
  stopped_ = error ? error : EIO;
  if (stopped_ == EPIPE) return;  // the reader has gone: no failure
  std::string line = "quorvel: cannot write standard output: ";
  line.append(strerror(stopped_)).append("\n");
  fwrite(line.data(), 1, line.size(), errors);
  fflush(errors);
}

void ScreenStream::Put(std::string_view bytes) {
  if (stopped_ || bytes.empty()) return;
  if (fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) Failed(errno);
}

void ScreenStream::Flush() {
  if (!stopped_ && fflush(file) != 0) Failed(errno);
}

void ErrorLines::WriteOut(std::string_view lines, ScreenStream& screen) {
  // What the screen has ended goes first, so the line stands after it.
  if (stream_.with_screen) screen.Flush();
  fwrite(lines.data(), 1, lines.size(), stream_.file);
  fflush(stream_.file);
}

void ErrorLines::Add(std::string_view line, bool line_begun, ScreenStream& screen) {
  if (stream_.with_screen && line_begun) {
    waiting_.append(line);
    return;
  }
  WriteOut(line, screen);
}

void ErrorLines::LineEnded(ScreenStream& screen) {
  if (waiting_.empty()) return;
  WriteOut(waiting_, screen);
  waiting_.clear();
}

TerminalConsole::TerminalConsole(FILE* out, bool utf8, bool color, ErrorStream err)
    : out_(out, err.file), utf8_(utf8), color_(color), errors_(err) {}

TerminalConsole::~TerminalConsole() { End(); }

int TerminalConsole::End() {
  // A line that waits for the screen's line: the run's last line is ended
  // first.
  if (errors_.waiting()) {
    if (line_has_text_ || column_ != 1) Raw("\n");
    errors_.LineEnded(out_);
  }
  out_.Flush();
  return out_.told();
}

void TerminalConsole::WriteErrorLine(std::string_view line) {
  errors_.Add(line, line_has_text_ || column_ != 1, out_);
}

void TerminalConsole::Raw(std::string_view bytes) { out_.Put(bytes); }

void TerminalConsole::Clear() {
  Raw("\x1b[H\x1b[2J");
  column_ = row_ = 1;
  line_has_text_ = false;
}

void TerminalConsole::SetColor(int color) {
  if (!color_) return;
  // Light grey is the exit colour: the terminal gets its own default back.
  std::string seq;
  AppendColorSequence(color, &seq);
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
  errors_.LineEnded(out_);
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

void TerminalConsole::Flush() { out_.Flush(); }

void TerminalConsole::Bell() { Raw("\a"); }

PlainConsole::PlainConsole(FILE* out, bool utf8, ErrorStream err)
    : out_(out, err.file), utf8_(utf8), errors_(err) {}

PlainConsole::~PlainConsole() { End(); }

int PlainConsole::End() {
  if (!line_.empty()) PrintLine();
  errors_.LineEnded(out_);
  out_.Flush();
  return out_.told();
}

void PlainConsole::WriteErrorLine(std::string_view line) {
  errors_.Add(line, !line_.empty() || column_ != 1, out_);
}

void PlainConsole::Clear() {
  line_.clear();
  columns_ = 0;
  column_ = row_ = 1;
}

/// Where `column` (from 0) starts in the line's bytes: on a UTF-8 screen
/// a character may take several, and two columns or none.
size_t PlainConsole::ByteOfColumn(size_t column) const {
  return ByteOfScreenColumn(line_, column, utf8_);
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
  // With its line end, in one piece: one call into the stream a line.
  line_ += '\n';
  out_.Put(line_);
  line_.clear();
  columns_ = 0;
}

void PlainConsole::LineEnd() {
  PrintLine();
  column_ = 1;
  ++row_;
  errors_.LineEnded(out_);
}

void PlainConsole::MoveToColumn(int column) {
  if (column >= 1) column_ = column;
}

// Nothing can be shown before its line ends, so there is nothing to flush
// early: lines leave through the stream's buffer.
void PlainConsole::Flush() {}

void PlainConsole::WriteOutLines() { out_.Flush(); }

bool LocaleIsUtf8() {
  setlocale(LC_CTYPE, "");
  const char* set = nl_langinfo(CODESET);
  return set && (strcasecmp(set, "UTF-8") == 0 || strcasecmp(set, "utf8") == 0);
}

void ReserveStandardDescriptors() {
  // In order: a descriptor that open gives is the lowest one free.
  for (int fd = 0; fd <= 2; ++fd)
    if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) open("/dev/null", O_RDONLY | O_NOCTTY);
}

std::unique_ptr<Console> MakeStandardConsole(bool utf8) {
  const ErrorStream err{stderr, SamePlace(STDOUT_FILENO, STDERR_FILENO)};
  const char* term = getenv("TERM");
  if (isatty(STDOUT_FILENO) && !(term && strcmp(term, "dumb") == 0)) {
    const char* no_color = getenv("NO_COLOR");
    bool color = !(no_color && *no_color);
    // A run ended by a signal gives the terminal its own colours back.
    ResetColorsOnSignal(color);
    return std::make_unique<TerminalConsole>(stdout, utf8, color, err);
  }
  // A pipe or a file takes the screen in 64 KiB blocks, not the stream's
  // default 4 KiB: each wait and each line on standard error flushes what
  // has ended before it, so nothing shows later than it would line by line.
  // The stream keeps the block for the rest of the process (the C library
  // takes a size only with a buffer given).
  static char block[65536];
  setvbuf(stdout, block, _IOFBF, sizeof block);
  return std::make_unique<PlainConsole>(stdout, utf8, err);
}

}  // namespace quorvel
