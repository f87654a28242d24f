// SPDX-License-Identifier: MIT
#include "report/box_line.h"

#include "config/settings.h"
#include "platform/console.h"
#include "report/ansi.h"
#include "text/screen_text.h"

namespace quorvel {

BoxLine& BoxLine::Add(SpanRole role, std::string_view text) {
  if (!spans_.empty() && spans_.back().role == role && spans_.back().fit == 0) {
    spans_.back().size += text.size();
  } else {
    spans_.push_back({role, text_.size(), text.size(), 0, 0});
  }
  text_ += text;
  width_ += text.size();
  return *this;
}

BoxLine& BoxLine::Fit(SpanRole role, std::string_view text, size_t width, size_t field) {
  spans_.push_back({role, text_.size(), text.size(), width, field});
  text_ += text;
  width_ += width;
  return *this;
}

BoxLine& BoxLine::PadTo(size_t width) {
  if (width <= width_) return *this;
  const SpanRole role = spans_.empty() ? SpanRole::kFrame : spans_.back().role;
  return Add(role, std::string(width - width_, ' '));
}

void BoxLine::AppendFileText(std::string& out, const Span& span) const {
  const std::string_view text = TextOf(span);
  if (span.fit == 0) {
    out += text;
    return;
  }
  out += text.substr(0, span.fit);
  if (text.size() < span.fit) out.append(span.fit - text.size(), ' ');
}

void BoxLine::AppendPlain(std::string& out) const {
  // Program texts that follow each other stand in text_ as they are.
  size_t i = 0;
  while (i < spans_.size()) {
    if (spans_[i].fit != 0) {
      AppendFileText(out, spans_[i++]);
      continue;
    }
    const size_t begin = spans_[i].begin;
    size_t end = begin + spans_[i].size;
    for (++i; i < spans_.size() && spans_[i].fit == 0; ++i) end = spans_[i].begin + spans_[i].size;
    out.append(text_, begin, end - begin);
  }
}

std::string BoxLine::Plain() const {
  std::string line;
  line.reserve(width_);
  AppendPlain(line);
  return line;
}

void BoxLine::AppendAnsi(std::string& out, const Settings& settings) const {
  const std::string* current = &settings.ansi_frame_color;
  for (const Span& span : spans_) {
    const std::string* wanted = &settings.ansi_frame_color;
    if (span.role == SpanRole::kText) wanted = &settings.ansi_text_color;
    if (span.role == SpanRole::kHighlight) wanted = &settings.ansi_highlight_color;
    if (wanted != current) AppendColorSwitch(out, *wanted);
    AppendFileText(out, span);
    // After a name the frame colour is set again.
    current = span.role == SpanRole::kName ? nullptr : wanted;
  }
}

void BoxLine::WriteScreen(Console& screen, size_t from, size_t to) const {
  if (to > spans_.size()) to = spans_.size();
  const bool utf8 = screen.ShowsUtf8();
  size_t i = from;
  while (i < to) {
    const Span& span = spans_[i];
    if (span.fit != 0) {
      // A text of the width in one column a byte (the common listed name)
      // is written as it is.
      std::string_view text = TextOf(span);
      if (utf8) text = WholeCharacters(text, span.field);
      if (text.size() == span.fit && ScreenColumns(text, utf8) == text.size())
        screen.Write(text);
      else
        screen.Write(FitToScreenColumns(text, span.fit, utf8));
      ++i;
      continue;
    }
    // Program texts that follow each other are one piece of the text.
    size_t end = span.begin + span.size;
    for (++i; i < to && spans_[i].fit == 0; ++i) end = spans_[i].begin + spans_[i].size;
    screen.Write(std::string_view(text_).substr(span.begin, end - span.begin));
  }
}

void WriteScreenLine(Console& screen, const BoxLine& line) {
  line.WriteScreen(screen);
  screen.LineEnd();
}

}  // namespace quorvel
