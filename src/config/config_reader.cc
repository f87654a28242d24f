// SPDX-License-Identifier: MIT
#include "config/config_reader.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>

#include "config/quoted.h"
#include "platform/configuration_owner.h"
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

/// The keyword's note of the line.
KeywordReading& Took(LineReading& reading, std::string_view keyword, bool adds_row = false) {
  if (!reading.kept) {
    // A run's reading: one note that takes nothing, for every keyword.
    if (reading.keywords.empty()) reading.keywords.emplace_back().kept = false;
    return reading.keywords.back();
  }
  reading.keywords.push_back({std::string(keyword), {}, {}, {}, adds_row, {}, true});
  return reading.keywords.back();
}

void NoteValue(KeywordReading& k, std::string_view field, std::string value) {
  if (k.kept) k.values.emplace_back(std::string(field), std::move(value));
}

void NoteMisread(KeywordReading& k, std::string text) {
  if (k.kept) k.misread.push_back(std::move(text));
}

void NotePath(KeywordReading& k, PathRole role, const std::string& path) {
  if (k.kept) k.paths.emplace_back(role, path);
}

/// Notes the number a field takes, and a misreading when the line held
/// text for it that the reader took as 0 (`read` is nothing: it could not
/// read it) or as another value (the low 16 bits of a 16-bit field).
void NoteNumber(KeywordReading& k, std::string_view field, std::string_view text,
                std::optional<int64_t> read, int64_t used) {
  if (!k.kept) return;
  NoteValue(k, field, std::to_string(used));
  if (text.empty()) return;
  // A keyword of one value needs no field name in front of it.
  const std::string what =
      field == "value" ? Quoted(text) : std::string(field) + ": " + Quoted(text);
  if (!read)
    NoteMisread(k, what + " is no number; taken as 0");
  else if (*read != used)
    NoteMisread(k, what + " taken as " + std::to_string(used));
}

std::optional<int64_t> Widened(std::optional<int32_t> n) {
  if (!n) return std::nullopt;
  return *n;
}

/// A number field of up to ten characters, as the name line reads them.
uint16_t ShortField(std::string_view piece, KeywordReading& k, std::string_view field) {
  const std::string used = TrimBlanks(Cut(piece, 10));
  const uint16_t value = static_cast<uint16_t>(TextToNumber(used));
  if (!k.kept) return value;
  const std::string written = TrimBlanks(piece);
  if (written != used) {
    NoteValue(k, field, std::to_string(value));
    NoteMisread(k, std::string(field) + ": only the first 10 characters of " + Quoted(written) +
                       " count; taken as " + std::to_string(value));
  } else {
    NoteNumber(k, field, used, Widened(ReadNumber(used)), value);
  }
  return value;
}

/// The keywords in the order they are tried, each with the last 1-based
/// position at which its first occurrence may start (0: anywhere).
constexpr KeywordPlace kKeywords[] = {
    {"mainzone", 0},        {"name", 2},
    {"zonepath(", 0},       {"color", 0},
    {"pointlist", 3},       {"nodelist", 3},
    {"pre_string", 3},      {"not_found", 3},
    {"max_size_nonode", 3}, {"max_size_node", 3},
    {"log_file", 3},        {"json_file", 3},
    {"max_age", 3},         {"html_file", 3},
    {"html_details", 3},    {"busy_stale_hours", 3},
    {"run_as", 3},          {"check_critical_days", 3},
    {"prom_file", 3},       {"binkd_config", 3},
};

/// A keyword's row of kKeywords, found when the program is compiled: a
/// line is not compared with the table for each keyword, and a keyword
/// missing from it fails the build.
struct Keyword {
  consteval Keyword(const char* word) : place(Find(word)) {}
  static consteval const KeywordPlace* Find(std::string_view word) {
    for (const KeywordPlace& k : kKeywords)
      if (k.word == word) return &k;
    throw "a keyword missing from kKeywords";
  }
  const KeywordPlace* place;
};

/// The rest of the line after `keyword`, when the keyword's first
/// occurrence starts at a place its row of kKeywords allows; nothing
/// otherwise.
std::optional<std::string_view> TextAfter(std::string_view line, Keyword name) {
  const std::string_view keyword = name.place->word;
  const size_t last = name.place->last;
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
bool ReadNameLine(std::string_view line, size_t start, Console& console, Settings* settings,
                  KeywordReading& k) {
  settings->name_table.emplace_back();
  const size_t row = settings->name_table.size();
  NameEntry& entry = settings->name_table.back();
  auto stopped = [&](char mark) {
    NoteMisread(k, std::string("no \"") + mark + "\": the row names nothing (" +
                       AddressString(entry.address) + ")");
    return false;
  };

  entry.address.zone = ShortField(Piece(line, start, ":"), k, "zone");
  size_t colon = line.find(':');
  if (colon == kNpos) return stopped(':');

  entry.address.net = ShortField(Piece(line, colon + 1, "/"), k, "net");
  size_t slash = line.find('/');
  if (slash == kNpos) return stopped('/');

  entry.address.node = ShortField(Piece(line, slash + 1, "."), k, "node");
  size_t dot = line.find('.');
  if (dot == kNpos) return stopped('.');

  entry.address.point = ShortField(Piece(line, dot + 1, "="), k, "point");
  // One character after "=" is skipped; without "=" the text starts at the
  // line's second character.
  size_t equals = line.find('=');
  size_t text_start = equals == kNpos ? 1 : equals + 2;
  entry.display_name = FixedWidth(Piece(line, text_start, "          "), 31);
  if (k.kept) NoteValue(k, "name", Quoted(entry.display_name));
  if (equals == kNpos)
    NoteMisread(k, "no \"=\": the name is taken from the line's second character on");
  else if (equals + 1 < line.size() && line[equals + 1] != ' ')
    NoteMisread(k, std::string("the character after \"=\" is skipped: \"") + line[equals + 1] +
                       "\" is not part of the name");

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

void ReadZonepathLine(std::string_view line, size_t start, Settings* settings, KeywordReading& k) {
  constexpr std::string_view kCaptionMark = ")name\"";
  constexpr std::string_view kEndMark = "\"end";
  ZoneArea area;
  // The path is taken whole: a cut one would name another directory.
  area.path = std::string(Piece(line, start, kCaptionMark));
  size_t mark = line.find(kCaptionMark);
  size_t caption_start = mark == kNpos ? 5 : mark + kCaptionMark.size();
  area.caption = std::string(Cut(Piece(line, caption_start, kEndMark), kCaptionLength));
  size_t end = line.find(kEndMark);
  if (end != kNpos && end >= caption_start)
    area.zone = ZoneAfterEnd(line.substr(end + kEndMark.size()));
  NoteValue(k, "path", Quoted(area.path));
  NoteValue(k, "caption", Quoted(area.caption));
  const bool ended = end != kNpos && end >= caption_start;
  const std::string after = ended ? TrimBlanks(line.substr(end + kEndMark.size())) : "";
  if (area.zone) {
    const std::string number = TrimBlanks(std::string_view(after).substr(4));
    NoteNumber(k, "zone", number, Widened(ReadNumber(number)), *area.zone);
  }
  NotePath(k, PathRole::kDirectory, area.path);
  if (mark == kNpos)
    NoteMisread(k,
                "the mark )name\" is missing: the path runs to the end of the line, and the "
                "caption starts at the line's sixth character");
  if (!ended)
    NoteMisread(k, "the mark \"end is missing after the caption: it runs to the end of the line");
  else if (!area.zone && !after.empty())
    NoteMisread(k,
                "after \"end only \"zone\" and a number count: " + Quoted(after) + " is not read");
  settings->zone_areas.push_back(std::move(area));
}

/// Reads a color line whose keyword ends at `start`: four two-character
/// codes, one, four, seven and ten characters after the keyword's end.
void ReadColorLine(std::string_view line, size_t start, Settings* settings, KeywordReading& k) {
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
  NoteValue(k, "background", Quoted(settings->ansi_background));
  NoteValue(k, "frame", Quoted(settings->ansi_frame_color));
  NoteValue(k, "highlight", Quoted(settings->ansi_highlight_color));
  NoteValue(k, "text", Quoted(settings->ansi_text_color));
  const char* names[] = {"background", "frame", "highlight", "text"};
  for (size_t i = 0; i < 4; ++i) {
    const std::string c = code(1 + 3 * i);
    const bool digits = c.size() == 2 && c[0] >= '0' && c[0] <= '9' && c[1] >= '0' && c[1] <= '9';
    if (!digits)
      NoteMisread(k,
                  std::string(names[i]) + ": " + Quoted(c) + " at its place is no two-digit code");
  }
}

void ReadPointlistLine(std::string_view rest, Settings* settings, KeywordReading& k) {
  PointlistRef ref;
  size_t comma = rest.find(',');
  // The zone text is not trimmed: a blank after the number makes it 0.
  std::string_view zone = comma == kNpos ? std::string_view() : rest.substr(0, comma);
  std::string_view path = comma == kNpos ? rest : rest.substr(comma + 1);
  ref.zone = static_cast<uint16_t>(TextToNumber(zone));
  ref.path = TrimBlanks(path);
  if (comma == kNpos && !TrimBlanks(rest).empty())
    NoteMisread(k, "no \",\" after the zone: zone 0, the whole rest is the path");
  // The zone text as the reader takes it, blanks included.
  if (comma != kNpos && !TrimBlanks(zone).empty()) {
    if (!ReadNumber(zone))
      NoteMisread(k,
                  "zone: " + Quoted(zone) + " is no number (no blank may follow it); taken as 0");
    else if (static_cast<int64_t>(*ReadNumber(zone)) != ref.zone)
      NoteMisread(k, "zone: " + Quoted(zone) + " taken as " + std::to_string(ref.zone));
  }
  NoteValue(k, "zone", std::to_string(ref.zone));
  NoteValue(k, "path", Quoted(ref.path));
  NotePath(k, PathRole::kFile, ref.path);
  settings->pointlists.push_back(std::move(ref));
}

/// A value written between double quotes, which the reader drops with
/// whatever stands first and last: `cut` is the text the keyword reads.
void NoteQuotedText(KeywordReading& k, std::string_view rest, size_t cut, const std::string& used) {
  if (!k.kept) return;
  NoteValue(k, "text", Quoted(used));
  const std::string taken = TrimBlanks(Cut(rest, cut));
  const std::string written = TrimBlanks(rest);
  if (taken.empty()) return;
  if (taken.size() < 2 || taken.front() != '"' || taken.back() != '"')
    NoteMisread(k, "its first and last characters are dropped: write the text in double quotes");
  if (written != taken)
    NoteMisread(k, "only the first " + std::to_string(cut) +
                       " characters after the keyword count: " +
                       Quoted(written.substr(taken.size())) + " is lost");
}

/// A path that the rest of a line gives (the nodelist, the log, a report).
void NotePathValue(KeywordReading& k, PathRole role, const std::string& path) {
  if (!k.kept) return;
  NoteValue(k, "path", Quoted(path));
  if (!path.empty()) NotePath(k, role, path);
}

/// A nodelist line: "Z,PATH" when the text before its first comma is
/// decimal digits (blanks around them aside) adds a list for the nodes of
/// zone Z; anything else gives the plain nodelist, which a later plain
/// line replaces.
void ReadNodelistLine(std::string_view rest, Settings* settings, LineReading& reading) {
  const size_t comma = rest.find(',');
  const std::string zone = comma == kNpos ? std::string() : TrimBlanks(rest.substr(0, comma));
  if (!zone.empty() && zone.find_first_not_of("0123456789") == std::string::npos) {
    NodelistRef ref{static_cast<uint16_t>(TextToNumber(zone)), TrimBlanks(rest.substr(comma + 1))};
    KeywordReading& k = Took(reading, "nodelist", true);
    NoteNumber(k, "zone", zone, Widened(ReadNumber(zone)), ref.zone);
    NotePathValue(k, PathRole::kFile, ref.path);
    settings->zone_nodelists.push_back(std::move(ref));
    return;
  }
  settings->nodelist = TrimBlanks(rest);
  KeywordReading& k = Took(reading, "nodelist");
  NotePathValue(k, PathRole::kFile, settings->nodelist);
  k.when_replaced =
      "only the last plain nodelist line counts, this list names nothing (a second network's "
      "list is written nodelist ZONE,PATH)";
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

std::span<const KeywordPlace> ConfigurationKeywords() { return kKeywords; }

std::string_view BlanksTrimmed(std::string_view text) {
  size_t first = text.find_first_not_of(' ');
  if (first == kNpos) return std::string_view();
  size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

std::string TrimBlanks(std::string_view text) { return std::string(BlanksTrimmed(text)); }

std::optional<int32_t> ReadNumber(std::string_view text) {
  const NumberText n = ReadNumberText(text, 0xFFFFFFFFu, std::numeric_limits<int32_t>::max());
  if (!n.ok || n.beyond) return std::nullopt;
  if (n.hex) {
    // A 32-bit two's-complement pattern; the sign negates that pattern.
    uint32_t pattern = static_cast<uint32_t>(n.magnitude);
    if (n.negative) pattern = 0u - pattern;
    return static_cast<int32_t>(pattern);
  }
  const int64_t value = static_cast<int64_t>(n.magnitude);
  return static_cast<int32_t>(n.negative ? -value : value);
}

int32_t TextToNumber(std::string_view text) { return ReadNumber(text).value_or(0); }

std::optional<int64_t> ReadLimit(std::string_view text) {
  constexpr int64_t kLargest = std::numeric_limits<int64_t>::max();
  const NumberText n = ReadNumberText(text, std::numeric_limits<uint64_t>::max(), kLargest);
  if (!n.ok) return std::nullopt;
  // Beyond the range: the largest value (the smallest when negative).
  if (n.beyond) return n.negative ? std::numeric_limits<int64_t>::min() : kLargest;
  // A hexadecimal number is a 64-bit two's-complement pattern; the sign
  // negates it.
  uint64_t value = n.magnitude;
  if (n.negative) value = 0u - value;
  return static_cast<int64_t>(value);
}

int64_t TextToLimit(std::string_view text) { return ReadLimit(text).value_or(0); }

void ApplyConfigurationLine(std::string_view line, Console& console, Timing& timing,
                            Settings* settings, LineReading* noted) {
  line = Cut(line, kMaxLineLength);
  // Every keyword notes how it took the line; a run that is not dumped
  // keeps nothing of it.
  LineReading unkept;
  unkept.kept = false;
  LineReading& reading = noted ? *noted : unkept;
  // A limit read like max_age, into `field`.
  auto limit = [&](std::string_view keyword, std::string_view rest, int64_t* field) {
    const std::string text = TrimBlanks(rest);
    *field = TextToLimit(text);
    NoteNumber(Took(reading, keyword), "value", text, ReadLimit(text), *field);
  };
  auto path = [&](std::string_view keyword, std::string_view rest, PathRole role,
                  std::string* field) {
    *field = TrimBlanks(rest);
    NotePathValue(Took(reading, keyword), role, *field);
  };

  if (auto rest = TextAfter(line, "mainzone")) {
    const std::string text = TrimBlanks(*rest);
    settings->mainzone = static_cast<uint16_t>(TextToNumber(text));
    NoteNumber(Took(reading, "mainzone"), "zone", text, Widened(ReadNumber(text)),
               settings->mainzone);
  }

  if (auto rest = TextAfter(line, "name"))
    if (!ReadNameLine(line, PlaceOf(line, *rest), console, settings, Took(reading, "name", true)))
      return;

  if (auto rest = TextAfter(line, "zonepath("))
    ReadZonepathLine(line, PlaceOf(line, *rest), settings, Took(reading, "zonepath(", true));

  if (auto rest = TextAfter(line, "color"))
    ReadColorLine(line, PlaceOf(line, *rest), settings, Took(reading, "color"));

  if (auto rest = TextAfter(line, "pointlist"))
    ReadPointlistLine(*rest, settings, Took(reading, "pointlist", true));

  if (auto rest = TextAfter(line, "nodelist")) {
    ReadNodelistLine(*rest, settings, reading);
    timing.Wait(1000);
  }

  // The cut comes before the trimming, so blanks after the keyword count.
  if (auto rest = TextAfter(line, "pre_string")) {
    settings->pre_string = DropEnds(TrimBlanks(Cut(*rest, 10)));
    NoteQuotedText(Took(reading, "pre_string"), *rest, 10, settings->pre_string);
  }

  if (auto rest = TextAfter(line, "not_found")) {
    settings->not_found = FixedWidth(DropEnds(TrimBlanks(Cut(*rest, 35))), 31);
    NoteQuotedText(Took(reading, "not_found"), *rest, 35, settings->not_found);
  }

  if (auto rest = TextAfter(line, "max_size_nonode"))
    limit("max_size_nonode", *rest, &settings->max_size_nonode);

  if (auto rest = TextAfter(line, "max_size_node"))
    limit("max_size_node", *rest, &settings->max_size_node);

  if (auto rest = TextAfter(line, "log_file"))
    path("log_file", *rest, PathRole::kFileToAppend, &settings->log_file);

  if (auto rest = TextAfter(line, "json_file"))
    path("json_file", *rest, PathRole::kFileToWrite, &settings->json_file);

  if (auto rest = TextAfter(line, "max_age")) limit("max_age", *rest, &settings->max_age);

  if (auto rest = TextAfter(line, "html_file"))
    path("html_file", *rest, PathRole::kFileToWrite, &settings->html_file);

  if (auto rest = TextAfter(line, "html_details")) {
    const std::string text = TrimBlanks(*rest);
    settings->html_details = text == "yes";
    KeywordReading& k = Took(reading, "html_details");
    NoteValue(k, "value", settings->html_details ? "yes" : "no");
    if (!text.empty() && text != "yes" && text != "no")
      NoteMisread(k, "only \"yes\" turns it on: " + Quoted(text) + " is taken as no");
  }

  if (auto rest = TextAfter(line, "busy_stale_hours")) {
    limit("busy_stale_hours", *rest, &settings->busy_stale_hours);
    settings->busy_stale_hours_set = true;
  }

  if (auto rest = TextAfter(line, "run_as")) {
    settings->run_as = TrimBlanks(*rest);
    NoteValue(Took(reading, "run_as"), "user", Quoted(settings->run_as));
  }

  if (auto rest = TextAfter(line, "check_critical_days"))
    limit("check_critical_days", *rest, &settings->check_critical_days);

  if (auto rest = TextAfter(line, "prom_file"))
    path("prom_file", *rest, PathRole::kFileToWrite, &settings->prom_file);

  // binkd's zone areas stand where its line does among the zone areas.
  if (auto rest = TextAfter(line, "binkd_config")) {
    BinkdConfigLine binkd{TrimBlanks(*rest), settings->zone_areas.size()};
    NotePathValue(Took(reading, "binkd_config"), PathRole::kFile, binkd.path);
    if (binkd.path.empty())
      settings->binkd_config.reset();
    else
      settings->binkd_config = std::move(binkd);
  }
}

ConfigurationResult ReadConfiguration(const std::string& path, Console& console, Timing& timing,
                                      Settings* settings, ConfigurationReading* reading) {
  LineReader reader;
  OpenResult opened = reader.Open(path);
  if (!opened.ok()) return ConfigurationResult{opened.error, 0, {}};
  if (std::optional<std::string> refused = RefusedConfiguration(reader))
    return ConfigurationResult{0, 0, *refused};
  std::string line;
  int number = 0;
  while (reader.ReadLine(&line)) {
    ++number;
    // A ";" in the first or second character makes a comment.
    const bool comment = (line.size() > 0 && line[0] == ';') || (line.size() > 1 && line[1] == ';');
    LineReading* noted = nullptr;
    if (reading) {
      reading->lines.push_back({number, line, comment, {}, true});
      noted = &reading->lines.back();
    }
    if (comment) continue;
    ApplyConfigurationLine(line, console, timing, settings, noted);
  }
  return ConfigurationResult{0, reader.error(), {}};
}

}  // namespace quorvel
