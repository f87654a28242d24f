// SPDX-License-Identifier: MIT
// One line of the boxed table, built once from spans that say what each
// piece is, then rendered for the screen, NAME.ASC and NAME.ANS. Each
// piece is formatted once: the line holds its display files' bytes as they
// are written, and beside them the outside texts as given, which the
// screen fits to its own columns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

struct Console;
struct Settings;

/// What a span of a line is. On the screen every role is drawn in the
/// table's colour (kWhite, set with the header; a row's name column is
/// coloured by its search, see address_name.cc); in NAME.ANS each role
/// takes its configured colour.
enum class SpanRole : uint8_t {
  kFrame,      // the box, its joints and fixed labels: the frame colour
  kText,       // values and headings: the text colour
  kHighlight,  // the program's name and the zone bars: the highlight colour
  /// A row's name column: in the frame colour, which NAME.ANS sets once
  /// more after it.
  kName,
};

/// NAME.ANS's colour switch of each role, made once from the settings.
struct AnsiSwitches {
  explicit AnsiSwitches(const Settings& settings);
  std::string frame;
  std::string text;
  std::string highlight;
};

/// A line of the table as spans of program text (code page 437, one column
/// a byte) and of outside texts (captions, names) fitted to a width.
class BoxLine {
 public:
  /// Room for a row's spans and bytes, taken once.
  BoxLine() {
    text_.reserve(96);
    spans_.reserve(12);
  }

  /// Empties the line; its room stays for the next.
  void Clear() {
    text_.clear();
    outside_.clear();
    spans_.clear();
  }

  /// Appends `text` to the line as a span of `role` (to the last span when
  /// that has the role already and is not fitted).
  BoxLine& Add(SpanRole role, std::string_view text);
  /// Appends the program text that `append(std::string&)` adds in place (a
  /// number put together without a temporary), as Add would.
  template <typename Append>
  BoxLine& AddWith(SpanRole role, Append&& append) {
    const size_t before = text_.size();
    append(text_);
    const size_t added = text_.size() - before;
    if (!spans_.empty() && spans_.back().role == role && !spans_.back().fitted)
      spans_.back().size += added;
    else
      spans_.push_back({role, false, before, added, 0, 0, 0});
    return *this;
  }
  /// Appends an outside text fitted to `width` columns: in the display
  /// files cut or filled to `width` bytes, on the screen to `width` screen
  /// columns (a UTF-8 text on a UTF-8 screen takes one a character). `field`
  /// is the length in bytes the text was cut to when it was read (a name's
  /// column, a caption's length): a UTF-8 screen leaves out half a
  /// character that the cut left at its end (WholeCharacters).
  BoxLine& Fit(SpanRole role, std::string_view text, size_t width, size_t field);
  /// Fills the last span with blanks until the line is `width` columns
  /// wide.
  BoxLine& PadTo(size_t width);

  /// The columns the line takes (fitted spans count their width): one a
  /// byte of the display files.
  size_t width() const { return text_.size(); }
  size_t spans() const { return spans_.size(); }

  /// The line as NAME.ASC holds it, without its line end.
  const std::string& Plain() const { return text_; }
  void AppendPlain(std::string& out) const { out += text_; }
  /// Appends the line as NAME.ANS holds it, without its line end: a colour
  /// switch wherever the colour changes, starting from the frame colour in
  /// which every line of the file begins and ends.
  void AppendAnsi(std::string& out, const AnsiSwitches& switches) const;
  /// Writes spans `from` to `to` (not included) to the screen: adjacent
  /// program texts in one piece, each outside text as a piece of its own.
  void WriteScreen(Console& screen, size_t from = 0, size_t to = SIZE_MAX) const;

 private:
  struct Span {
    SpanRole role;
    bool fitted;   // an outside text, fitted to `size` columns
    size_t begin;  // in text_
    size_t size;
    size_t outside_begin;  // the text as given, in outside_
    size_t outside_size;
    size_t field;
  };
  std::string_view TextOf(const Span& span) const { return {text_.data() + span.begin, span.size}; }

  /// The display files' bytes: program texts as they are, outside texts
  /// cut or filled to their width.
  std::string text_;
  /// The outside texts as given, for the screen.
  std::string outside_;
  std::vector<Span> spans_;
};

/// Writes the whole line to the screen and ends the screen's line.
void WriteScreenLine(Console& screen, const BoxLine& line);

}  // namespace quorvel
