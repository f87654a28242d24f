// SPDX-License-Identifier: MIT
#include "config/config_reader.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

#include "platform/console.h"
#include "platform/timing.h"

namespace quorvel {
namespace {

constexpr size_t kNpos = std::string_view::npos;

/// The text from `start` (0-based) to the character before the first
/// occurrence of `mark` in the whole line. A mark that is missing or stands
/// before `start` lets the piece run to the end of the line.
std::string_view Piece(std::string_view line, size_t start, std::string_view mark) {
  if (start >= line.size()) return {};
  size_t at = line.find(mark);
  if (at == kNpos || at < start) return line.substr(start);
  return line.substr(start, at - start);
}


std::string_view Cut(std::string_view text, size_t length) { return text.substr(0, length); }

/// Drops the first and the last character whatever they are; a text of one
/// character or none becomes empty.
std::string DropEnds(std::string_view text) {
  if (text.size() <= 2) return std::string();
  return std::string(text.substr(1, text.size() - 2));
}

/// Pads with blanks or cuts to exactly `length` characters.
std::string FixedWidth(std::string_view text, size_t length) {
  std::string s(Cut(text, length));
  s.resize(length, ' ');
  return s;
}

/// A number field of up to ten characters, as the name line reads them.
uint16_t ShortField(std::string_view piece) {
  return static_cast<uint16_t>(TextToNumber(TrimBlanks(Cut(piece, 10))));
}

/// The rest of the line after `keyword`, when the keyword's first
/// occurrence starts at a 1-based position from 1 to `last` (0 for
/// anywhere); nothing otherwise.
std::optional<std::string_view> TextAfter(std::string_view line, std::string_view keyword,
                                          size_t last) {
  // The first occurrence lies no later than any other, so only the places
  // up to `last` are searched: a line is not searched whole for each keyword.
  const std::string_view searched = last == 0 ? line : line.substr(0, last - 1 + keyword.size());
  size_t at = searched.find(keyword);
  if (at == kNpos) return std::nullopt;
  if (last != 0 && at + 1 > last) return std::nullopt;
  return line.substr(at + keyword.size());
}

/// The 0-based place in `line` where `rest`, the end of `line`, begins.
size_t PlaceOf(std::string_view line, std::string_view rest) { return line.size() - rest.size(); }

/// Reads a name line whose keyword ends at `start`. Returns false when the
/// line stopped early (no ":", "/" or "."): nothing more is read from it.
bool ReadNameLine(std::string_view line, size_t start, Console& console, Settings* settings) {
  settings->name_table.emplace_back();
  const size_t row = settings->name_table.size();
  NameEntry& entry = settings->name_table.back();

  entry.address.zone = ShortField(Piece(line, start, ":"));
  size_t colon = line.find(':');
  if (colon == kNpos) return false;

  entry.address.net = ShortField(Piece(line, colon + 1, "/"));
  size_t slash = line.find('/');
  if (slash == kNpos) return false;

  entry.address.node = ShortField(Piece(line, slash + 1, "."));
  size_t dot = line.find('.');
  if (dot == kNpos) return false;

  entry.address.point = ShortField(Piece(line, dot + 1, "="));
  // One character after "=" is skipped; without "=" the text starts at the
  // line's second character.
  size_t equals = line.find('=');
  size_t text_start = equals == kNpos ? 1 : equals + 2;
  entry.display_name = FixedWidth(Piece(line, text_start, "          "), 31);

  if (row == 1) {
    console.Write("Loading .");
    console.Flush();
  } else if (row % 50 == 0 && row <= 300) {
    console.Write(".");
    console.Flush();
  }
  return true;
}

/// The zone that "zone N" gives after a zone area line's end: blanks, the
/// word, blanks and a number read like mainzone's; nothing for any other
/// text.
std::optional<uint16_t> ZoneAfterEnd(std::string_view rest) {
  size_t word = rest.find_first_not_of(' ');
  if (word == 0 || word == kNpos || rest.substr(word, 4) != "zone") return std::nullopt;
  std::string_view number = rest.substr(word + 4);
  if (number.empty() || number[0] != ' ') return std::nullopt;
  return static_cast<uint16_t>(TextToNumber(TrimBlanks(number)));
}

void ReadZonepathLine(std::string_view line, size_t start, Settings* settings) {
  constexpr std::string_view kCaptionMark = ")name\"";
  constexpr std::string_view kEndMark = "\"end";
  ZoneArea area;
  // The path is taken whole: a cut one would name another directory.
  area.path = std::string(Piece(line, start, kCaptionMark));
  size_t mark = line.find(kCaptionMark);
  size_t caption_start = mark == kNpos ? 5 : mark + kCaptionMark.size();
  area.caption = std::string(Cut(Piece(line, caption_start, kEndMark), kCaptionLength));
  size_t end = line.find(kEndMark);
  if (end != kNpos && end >= caption_start) area.zone = ZoneAfterEnd(line.substr(end + kEndMark.size()));
  settings->zone_areas.push_back(std::move(area));
}

/// Reads a color line whose keyword ends at `start`: four two-character
/// codes, one, four, seven and ten characters after the keyword's end.
void ReadColorLine(std::string_view line, size_t start, Settings* settings) {
  // Places past the line's end give no characters.
  auto code = [&](size_t offset) {
    std::string c;
    for (size_t i = start + offset; i < start + offset + 2 && i < line.size(); ++i) c += line[i];
    return c;
  };
  std::string background = code(1);
  settings->ansi_background = background;
  settings->ansi_frame_color = std::string(Cut(code(4) + ";" + background, 5));
  settings->ansi_highlight_color = std::string(Cut(code(7) + ";" + background, 5));
  settings->ansi_text_color = std::string(Cut(code(10) + ";" + background, 5));
}

void ReadPointlistLine(std::string_view rest, Settings* settings) {
  PointlistRef ref;
  size_t comma = rest.find(',');
  // The zone text is not trimmed: a blank after the number makes it 0.
  std::string_view zone = comma == kNpos ? std::string_view() : rest.substr(0, comma);
  std::string_view path = comma == kNpos ? rest : rest.substr(comma + 1);
  ref.zone = static_cast<uint16_t>(TextToNumber(zone));
  ref.path = TrimBlanks(path);
  settings->pointlists.push_back(std::move(ref));
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

/// A number's text as TextToNumber and TextToLimit read it: leading
/// blanks, an optional sign, then decimal digits or "$" and hexadecimal
/// digits, and nothing after them.
struct NumberText {
  bool ok = false;  // the text has that form
  bool negative = false;
  bool hex = false;
  /// The digits' value, when it is not `beyond` the limit.
  uint64_t magnitude = 0;
  bool beyond = false;
};

/// Reads `text`; a value above `hex_limit` (hexadecimal) or `decimal_limit`
/// (decimal, one more when negative) is `beyond`.
NumberText ReadNumberText(std::string_view text, uint64_t hex_limit, uint64_t decimal_limit) {
  NumberText n;
  size_t i = text.find_first_not_of(' ');
  if (i == kNpos) return n;
  if (text[i] == '+' || text[i] == '-') {
    n.negative = text[i] == '-';
    ++i;
  }
  n.hex = i < text.size() && text[i] == '$';
  if (n.hex) ++i;
  if (i >= text.size()) return n;
  const uint64_t base = n.hex ? 16 : 10;
  const uint64_t limit = n.hex ? hex_limit : decimal_limit + (n.negative ? 1 : 0);
  for (; i < text.size(); ++i) {
    const char c = text[i];
    const int digit = n.hex ? HexValue(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
    if (digit < 0) return n;
    if (n.magnitude > (limit - static_cast<uint64_t>(digit)) / base) n.beyond = true;
    if (!n.beyond) n.magnitude = n.magnitude * base + static_cast<uint64_t>(digit);
  }
  n.ok = true;
  return n;
}

}  // namespace

std::string TrimBlanks(std::string_view text) {
  size_t first = text.find_first_not_of(' ');
  if (first == kNpos) return std::string();
  size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

int32_t TextToNumber(std::string_view text) {
  const NumberText n = ReadNumberText(text, 0xFFFFFFFFu, std::numeric_limits<int32_t>::max());
  if (!n.ok || n.beyond) return 0;
  if (n.hex) {
    // A 32-bit two's-complement pattern; the sign negates that pattern.
    uint32_t pattern = static_cast<uint32_t>(n.magnitude);
    if (n.negative) pattern = 0u - pattern;
    return static_cast<int32_t>(pattern);
  }
  const int64_t value = static_cast<int64_t>(n.magnitude);
  return static_cast<int32_t>(n.negative ? -value : value);
}

int64_t TextToLimit(std::string_view text) {
  constexpr int64_t kLargest = std::numeric_limits<int64_t>::max();
  const NumberText n = ReadNumberText(text, std::numeric_limits<uint64_t>::max(), kLargest);
  if (!n.ok) return 0;
  // Beyond the range: the largest value (the smallest when negative).
  if (n.beyond) return n.negative ? std::numeric_limits<int64_t>::min() : kLargest;
  // A hexadecimal number is a 64-bit two's-complement pattern; the sign
  // negates it.
  uint64_t value = n.magnitude;
  if (n.negative) value = 0u - value;
  return static_cast<int64_t>(value);
}

void ApplyConfigurationLine(std::string_view line, Console& console, Timing& timing,
                            Settings* settings) {
  line = Cut(line, kMaxLineLength);
  if (auto rest = TextAfter(line, "mainzone", 0))
    settings->mainzone = static_cast<uint16_t>(TextToNumber(TrimBlanks(*rest)));

  if (auto rest = TextAfter(line, "name", 2))
    if (!ReadNameLine(line, PlaceOf(line, *rest), console, settings)) return;

  if (auto rest = TextAfter(line, "zonepath(", 0))
    ReadZonepathLine(line, PlaceOf(line, *rest), settings);

  if (auto rest = TextAfter(line, "color", 0)) ReadColorLine(line, PlaceOf(line, *rest), settings);

  if (auto rest = TextAfter(line, "pointlist", 3))
    ReadPointlistLine(*rest, settings);

  if (auto rest = TextAfter(line, "nodelist", 3)) {
    settings->nodelist = TrimBlanks(*rest);
    timing.Wait(1000);
  }

  // The cut comes before the trimming, so blanks after the keyword count.
  if (auto rest = TextAfter(line, "pre_string", 3))
    settings->pre_string = DropEnds(TrimBlanks(Cut(*rest, 10)));

  if (auto rest = TextAfter(line, "not_found", 3))
    settings->not_found = FixedWidth(DropEnds(TrimBlanks(Cut(*rest, 35))), 31);

  if (auto rest = TextAfter(line, "max_size_nonode", 3))
    settings->max_size_nonode = TextToLimit(TrimBlanks(*rest));

  if (auto rest = TextAfter(line, "max_size_node", 3))
    settings->max_size_node = TextToLimit(TrimBlanks(*rest));

  if (auto rest = TextAfter(line, "log_file", 3))
    settings->log_file = TrimBlanks(*rest);

  if (auto rest = TextAfter(line, "json_file", 3))
    settings->json_file = TrimBlanks(*rest);

  if (auto rest = TextAfter(line, "max_age", 3))
    settings->max_age = TextToLimit(TrimBlanks(*rest));

  if (auto rest = TextAfter(line, "html_file", 3))
    settings->html_file = TrimBlanks(*rest);

  if (auto rest = TextAfter(line, "html_details", 3))
    settings->html_details = TrimBlanks(*rest) == "yes";

  if (auto rest = TextAfter(line, "busy_stale_hours", 3))
    settings->busy_stale_hours = TextToLimit(TrimBlanks(*rest));

  if (auto rest = TextAfter(line, "run_as", 3)) settings->run_as = TrimBlanks(*rest);
}

ConfigurationResult ReadConfiguration(const std::string& path, Console& console, Timing& timing,
                                      Settings* settings) {
  LineReader reader;
  OpenResult opened = reader.Open(path);
  if (!opened.ok()) return ConfigurationResult{opened.error, 0};
  std::string line;
  while (reader.ReadLine(&line)) {
    // A ";" in the first or second character makes a comment.
    if ((line.size() > 0 && line[0] == ';') || (line.size() > 1 && line[1] == ';')) continue;
    ApplyConfigurationLine(line, console, timing, settings);
  }
  return ConfigurationResult{0, reader.error()};
}

}  // namespace quorvel
