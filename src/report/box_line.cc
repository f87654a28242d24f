// SPDX-License-Identifier: MIT
#include "report/box_line.h"

#include <algorithm>
#include <cstring>

#include "config/settings.h"
#include "platform/console.h"
#include "report/ansi.h"
#include "text/screen_text.h"

namespace quorvel {

BoxLine& BoxLine::Add(SpanRole role, std::string_view text) {
  if (!spans_.empty() && spans_.back().role == role && !spans_.back().fitted) {
    spans_.back().size += text.size();
  } else {
    spans_.push_back({role, false, text_.size(), text.size(), 0, 0, 0});
  }
  text_ += text;
  return *this;
}

BoxLine& BoxLine::Fit(SpanRole role, std::string_view text, size_t width, size_t field) {
  spans_.push_back({role, true, text_.size(), width, outside_.size(), text.size(), field});
  const std::string_view kept = text.substr(0, width);
  text_ += kept;
  text_.append(width - kept.size(), ' ');
  outside_ += text;
  return *this;
}

BoxLine& BoxLine::PadTo(size_t width) {
  if (width <= text_.size()) return *this;
  const SpanRole role = spans_.empty() ? SpanRole::kFrame : spans_.back().role;
  return Add(role, std::string(width - text_.size(), ' '));
}

AnsiSwitches::AnsiSwitches(const Settings& settings)
    : frame(ColorSwitch(settings.ansi_frame_color)),
      text(ColorSwitch(settings.ansi_text_color)),
      highlight(ColorSwitch(settings.ansi_highlight_color)) {}

void BoxLine::AppendAnsi(std::string& out, const AnsiSwitches& switches) const {
  // Sized once for the most it can take, a switch before every span, and
  // put together in place.
  const size_t longest =
      std::max({switches.frame.size(), switches.text.size(), switches.highlight.size()});
  const size_t start = out.size();
  out.resize(start + text_.size() + spans_.size() * longest);
  char* to = out.data() + start;
  auto put = [&to](std::string_view bytes) {
    std::memcpy(to, bytes.data(), bytes.size());
    to += bytes.size();
  };
  const std::string* current = &switches.frame;
  for (const Span& span : spans_) {
    const std::string* wanted = &switches.frame;
    if (span.role == SpanRole::kText) wanted = &switches.text;
    if (span.role == SpanRole::kHighlight) wanted = &switches.highlight;
    if (wanted != current) put(*wanted);
    put(TextOf(span));
    // After a name the frame colour is set again.
    current = span.role == SpanRole::kName ? nullptr : wanted;
  }
  out.resize(static_cast<size_t>(to - out.data()));
}

void BoxLine::WriteScreen(Console& screen, size_t from, size_t to) const {
  if (to > spans_.size()) to = spans_.size();
  const bool utf8 = screen.ShowsUtf8();
  size_t i = from;
  while (i < to) {
    const Span& span = spans_[i];
    if (span.fitted) {
      // A text of the width in one column a byte (the common listed name)
      // is written as it is.
      std::string_view text(outside_.data() + span.outside_begin, span.outside_size);
      if (utf8) text = WholeCharacters(text, span.field);
      if (text.size() == span.size && ScreenColumns(text, utf8) == text.size())
        screen.Write(text);
      else
        screen.Write(FitToScreenColumns(text, span.size, utf8));
      ++i;
      continue;
    }
    // Program texts that follow each other are one piece of the text.
    size_t end = span.begin + span.size;
    for (++i; i < to && !spans_[i].fitted; ++i) end = spans_[i].begin + spans_[i].size;
    screen.Write(std::string_view(text_).substr(span.begin, end - span.begin));
  }
}

void WriteScreenLine(Console& screen, const BoxLine& line) {
  line.WriteScreen(screen);
  screen.LineEnd();
}

}  // namespace quorvel
