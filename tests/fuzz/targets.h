// SPDX-License-Identifier: MIT
// The bodies of the fuzz targets: each takes one input and returns what went
// wrong with it (empty when nothing did). The libFuzzer programs beside this
// file abort on a finding; the regression test feeds every input that ever
// failed through the same bodies with GoogleTest, without libFuzzer.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/address_set.h"
#include "config/binkd_config.h"
#include "config/config_reader.h"
#include "config/settings.h"
#include "feeds/html_report.h"
#include "feeds/json_report.h"
#include "feeds/queue_report.h"
#include "names/list_line.h"
#include "names/list_scan.h"
#include "names/name_sources.h"
#include "outbound/entry.h"
#include "outbound/flow_file.h"
#include "outbound/item_names.h"
#include "outbound/scan.h"
#include "outbound/zone_area_listing.h"
#include "platform/configuration_owner.h"
#include "platform/line_reader.h"
#include "platform/replacement_file.h"
#include "platform/small_file.h"
#include "platform/standard_console.h"
#include "platform/timing.h"
#include "support/counting_timing.h"
#include "support/memory_console.h"
#include "text/cp437.h"
#include "text/display_width.h"
#include "text/screen_text.h"

#include <nlohmann/json.hpp>

namespace quorvel::fuzz {

/// A target body: `scratch` is an empty directory the target may fill and
/// must leave empty again.
using TargetBody = std::string (*)(std::string_view data, const std::string& scratch);

namespace detail {

inline bool WriteWhole(const std::string& path, std::string_view data) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = true;
  while (!data.empty()) {
    ssize_t n = write(fd, data.data(), data.size());
    if (n <= 0) {
      ok = false;
      break;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return close(fd) == 0 && ok;
}

/// Empties `dir` (but keeps it).
inline void EmptyDirectory(const std::string& dir) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    std::error_code ignored;
    std::filesystem::remove_all(entry.path(), ignored);
  }
}

/// The lines of a file as the program reads text files.
inline std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  LineReader reader;
  if (!reader.Open(path).ok()) return lines;
  std::string line;
  while (reader.ReadLine(&line)) lines.push_back(line);
  return lines;
}

inline std::string Describe(const FidoAddress& a) { return AddressString(a); }

inline std::string Shown(const std::optional<std::string>& name) {
  return name ? "\"" + *name + "\"" : "(none)";
}

/// A list name must fill the 31 columns and begin with the prefix.
inline std::string CheckListName(const std::optional<std::string>& name,
                                 std::string_view pre_string) {
  if (!name) return {};
  if (name->size() != kListNameLength)
    return "a list name of " + std::to_string(name->size()) + " characters: " + Shown(name);
  if (name->compare(0, pre_string.size(), pre_string) != 0)
    return "a list name without its prefix: " + Shown(name);
  return {};
}

/// A few prefixes of the lengths that matter: none, usual, the longest.
inline std::string PreStringFor(uint8_t choice) {
  static constexpr std::string_view kChoices[] = {"", "* ", "12345678", "#"};
  return std::string(kChoices[choice % 4]);
}

}  // namespace detail

/// The lines of a text as the text rules give them, split by a plain loop
/// over the bytes rather than by LineReader: CR LF, LF or CR end a line,
/// the character 26 ends the text, only the first 255 characters of a line
/// count.
inline std::vector<std::string> PlainLines(std::string_view data) {
  std::vector<std::string> lines;
  std::string line;
  bool open = false;
  for (size_t i = 0; i < data.size(); ++i) {
    const char c = data[i];
    if (c == 26) break;
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      open = false;
      if (c == '\r' && i + 1 < data.size() && data[i + 1] == '\n') ++i;
      continue;
    }
    if (line.size() < kMaxLineLength) line += c;
    open = true;
  }
  if (open) lines.push_back(line);
  return lines;
}

/// quorvel.cfg from the input: read through the real reader, and compared
/// with the settings, the screen and the waiting that the plainly split
/// lines give line by line; then the field limits of the settings and the
/// progress text are checked.
inline std::string ConfigurationTarget(std::string_view data, const std::string& scratch) {
  const std::string path = scratch + "/quorvel.cfg";
  if (!detail::WriteWhole(path, data)) return {};
  MemoryConsole console;
  CountingTiming timing;
  Settings settings;
  ConfigurationResult opened = ReadConfiguration(path, console, timing, &settings);
  // Noting how each line is read (--dump-config) changes nothing in what is
  // read, and notes every line.
  MemoryConsole noted_console;
  CountingTiming noted_timing;
  Settings noted;
  ConfigurationReading reading;
  ReadConfiguration(path, noted_console, noted_timing, &noted, &reading);
  std::vector<std::string> lines = detail::ReadLines(path);
  unlink(path.c_str());
  if (!opened.ok()) return "the configuration could not be read back";
  if (!(noted == settings)) return "noting the lines changed the settings";
  if (reading.lines.size() != lines.size()) return "not every line was noted";

  for (const std::string& line : lines) {
    if (line.size() > kMaxLineLength) return "a line longer than 255 characters was read";
    if (line.find_first_of("\r\n\x1a") != std::string::npos)
      return "a line holds a line end or the end-of-text mark";
  }
  for (const NameEntry& e : settings.name_table)
    if (!e.display_name.empty() && e.display_name.size() != 31)
      return "a display name of " + std::to_string(e.display_name.size()) + " characters";
  for (const ZoneArea& a : settings.zone_areas)
    // Paths are taken whole, as far as the line's 255 characters go.
    if (a.path.size() > kMaxLineLength || a.caption.size() > 82)
      return "a zone area beyond its limits";
  for (const PointlistRef& p : settings.pointlists)
    if (p.path.size() > kMaxLineLength) return "a pointlist path beyond 255 characters";
  if (settings.ansi_background.size() > 2 || settings.ansi_frame_color.size() > 5 ||
      settings.ansi_highlight_color.size() > 5 || settings.ansi_text_color.size() > 5)
    return "a colour beyond its limit";
  if (settings.pre_string.size() > 8) return "a pre_string beyond 8 characters";
  if (!settings.not_found.empty() && settings.not_found.size() != 31)
    return "a not_found text of " + std::to_string(settings.not_found.size()) + " characters";
  if (settings.nodelist.size() > kMaxLineLength || settings.log_file.size() > kMaxLineLength)
    return "a path beyond 255 characters";

  // The only screen output: "Loading ." and at most six more dots.
  std::string text = console.Text();
  std::string_view dots = text;
  if (dots.substr(0, 9) == "Loading .") dots.remove_prefix(9);
  if (dots.size() > 6 || dots.find_first_not_of('.') != std::string_view::npos)
    return "unexpected progress text: \"" + text + "\"";

  // The same file, split plainly and applied line by line (a ";" in the
  // first or second character makes a comment), must give the same.
  MemoryConsole plain_console;
  CountingTiming plain_timing;
  Settings plain;
  for (const std::string& line : PlainLines(data)) {
    if ((line.size() > 0 && line[0] == ';') || (line.size() > 1 && line[1] == ';')) continue;
    ApplyConfigurationLine(line, plain_console, plain_timing, &plain);
  }
  if (!(plain == settings)) return "the reader and the plainly split lines give other settings";
  if (plain_console.Text() != text) return "the reader and the plain lines show other progress";
  if (plain_timing.waited_ms != timing.waited_ms || timing.waited_ms % 1000 != 0)
    return "waited " + std::to_string(timing.waited_ms) + " ms, the plain lines " +
           std::to_string(plain_timing.waited_ms) + " ms";
  return {};
}

/// TextToNumber against the number rules read with std::from_chars, and
/// every 32-bit number written out and read back.
inline std::string TextToNumberTarget(std::string_view data, const std::string&) {
  auto expected = [](std::string_view t) -> int32_t {
    size_t i = t.find_first_not_of(' ');
    if (i == std::string_view::npos) return 0;
    bool negative = false;
    if (t[i] == '+' || t[i] == '-') negative = t[i++] == '-';
    bool hex = i < t.size() && t[i] == '$';
    if (hex) ++i;
    std::string_view digits = t.substr(std::min(i, t.size()));
    if (digits.empty()) return 0;
    uint64_t value = 0;
    auto [end, ec] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value, hex ? 16 : 10);
    if (ec != std::errc() || end != digits.data() + digits.size()) return 0;
    if (hex) {
      if (value > 0xFFFFFFFFu) return 0;
      uint32_t pattern = static_cast<uint32_t>(value);
      return static_cast<int32_t>(negative ? 0u - pattern : pattern);
    }
    if (value > (negative ? 2147483648u : 2147483647u)) return 0;
    return static_cast<int32_t>(negative ? -static_cast<int64_t>(value)
                                         : static_cast<int64_t>(value));
  };
  // from_chars takes neither a sign after the "$" nor a leading "+"; the
  // rules do not either, as long as the digits follow at once.
  int32_t got = TextToNumber(data);
  int32_t want = expected(data);
  if (got != want)
    return "TextToNumber gave " + std::to_string(got) + ", the rules " + std::to_string(want);

  if (data.size() >= 4) {
    uint32_t bits = 0;
    for (int k = 0; k < 4; ++k) bits = bits << 8 | static_cast<uint8_t>(data[k]);
    int32_t n = static_cast<int32_t>(bits);
    std::string text = std::to_string(n);
    if (TextToNumber(text) != n) return "no round trip for " + text;
    char hex[16];
    std::snprintf(hex, sizeof hex, "$%X", bits);
    if (TextToNumber(hex) != n) return std::string("no round trip for ") + hex;
  }
  return {};
}

/// The flow-file line rules: a listed path is the line without its leading
/// directives, at least 2 and at most 255 characters.
inline std::string FlowFileLineTarget(std::string_view data, const std::string& scratch) {
  auto check = [](std::string_view line) -> std::string {
    std::optional<std::string_view> path = ListedPath(line);
    size_t start = line.find_first_not_of(" #^-@");
    size_t rest = start == std::string_view::npos ? 0 : line.size() - start;
    if (!path)
      return rest <= 1 ? std::string()
                       : "a path of " + std::to_string(rest) + " characters was not listed";
    if (rest <= 1) return "a rest of 0 or 1 characters was listed";
    if (path->data() != line.data() + start) return "the path does not start after the directives";
    if (path->size() != std::min(rest, kMaxLineLength)) return "the path has the wrong length";
    return {};
  };
  // The input as one line, and as a flow file read line by line.
  if (std::string r = check(data); !r.empty()) return r;
  const std::string path = scratch + "/00000001.flo";
  if (!detail::WriteWhole(path, data)) return {};
  std::vector<std::string> lines = detail::ReadLines(path);
  unlink(path.c_str());
  for (const std::string& line : lines)
    if (std::string r = check(line); !r.empty()) return r;
  return {};
}

/// The nodelist from the input: the run-wide index and the plain search
/// from the first line must name every address alike.
inline std::string NodelistTarget(std::string_view data, const std::string& scratch) {
  if (data.empty()) return {};
  Settings settings;
  settings.pre_string = detail::PreStringFor(static_cast<uint8_t>(data[0]));
  data.remove_prefix(1);
  settings.nodelist = scratch + "/nodelist.txt";
  if (!detail::WriteWhole(settings.nodelist, data)) return {};

  // The addresses the list itself makes current, and a few fixed ones.
  std::vector<FidoAddress> addresses = {
      {0, 0, 0, 0}, {2, 241, 10, 0}, {1, 1, 0, 0}, {65535, 65535, 65535, 0}, {2, 2, 0, 0}};
  NodelistPosition position;
  for (const std::string& line : detail::ReadLines(settings.nodelist)) {
    if (addresses.size() >= 16) break;
    if (ApplyNodelistLine(line, &position))
      addresses.push_back(FidoAddress{position.zone, position.net, position.node, 0});
  }
  addresses.push_back(FidoAddress{2, 241, 10, 1});  // a point: never from the nodelist

  MemoryConsole console;
  Warnings warnings = Warnings::Kept(console);
  NameSources sources(settings, AddressSet(addresses), console, warnings);
  std::string finding;
  for (const FidoAddress& a : addresses) {
    std::optional<std::string> indexed = NodelistName(sources, a);
    std::optional<std::string> scanned = NodelistNameByScan(settings, a);
    if (indexed != scanned) {
      finding = detail::Describe(a) + ": the index gives " + detail::Shown(indexed) +
                ", the plain search " + detail::Shown(scanned);
      break;
    }
    finding = detail::CheckListName(indexed, settings.pre_string);
    if (!finding.empty()) break;
  }
  unlink(settings.nodelist.c_str());
  return finding;
}

/// Up to four pointlists from the input (split at the byte 0xFF, a list
/// that is only "!" is missing), their zones from the first byte: the
/// run-wide index and the plain search must name every point alike.
inline std::string PointlistTarget(std::string_view data, const std::string& scratch) {
  if (data.size() < 2) return {};
  const uint8_t zones = static_cast<uint8_t>(data[0]);
  Settings settings;
  settings.pre_string = detail::PreStringFor(static_cast<uint8_t>(data[1]));
  data.remove_prefix(2);

  std::vector<std::string_view> parts;
  while (parts.size() < 3) {
    size_t cut = data.find('\xFF');
    if (cut == std::string_view::npos) break;
    parts.push_back(data.substr(0, cut));
    data.remove_prefix(cut + 1);
  }
  parts.push_back(data);

  std::vector<FidoAddress> addresses = {{2, 241, 10, 1}, {1, 0, 0, 1}, {2, 0, 0, 0}};
  for (size_t i = 0; i < parts.size(); ++i) {
    PointlistRef list;
    list.zone = static_cast<uint16_t>(1 + (zones >> (2 * i) & 1));
    list.path = scratch + "/points" + std::to_string(i);
    if (parts[i] != "!" && !detail::WriteWhole(list.path, parts[i])) return {};
    PointlistHost host;
    for (const std::string& line : detail::ReadLines(list.path)) {
      if (addresses.size() >= 20) break;
      std::optional<PointLine> point = ApplyPointlistLine(line, &host);
      if (point && host.known)
        addresses.push_back(FidoAddress{list.zone, host.net, host.node, point->point});
    }
    settings.pointlists.push_back(list);
  }

  MemoryConsole console;
  Warnings warnings = Warnings::Kept(console);
  NameSources sources(settings, AddressSet(addresses), console, warnings);
  std::string finding;
  for (const FidoAddress& a : addresses) {
    std::optional<std::string> indexed = PointlistName(sources, a);
    if (console.Column() != kNameColumn) {
      finding = "the cursor stays in column " + std::to_string(console.Column());
      break;
    }
    std::optional<std::string> scanned = PointlistNameByScan(settings, console, a);
    if (indexed != scanned) {
      finding = detail::Describe(a) + ": the index gives " + detail::Shown(indexed) +
                ", the plain search " + detail::Shown(scanned);
      break;
    }
    finding = detail::CheckListName(indexed, settings.pre_string);
    if (!finding.empty()) break;
  }
  for (const PointlistRef& list : settings.pointlists) unlink(list.path.c_str());
  return finding;
}

/// The outbound name rules on the input as names, then a real walk over a
/// zone directory that holds those names (split at "/" and NUL).
inline std::string OutboundNamesTarget(std::string_view data, const std::string& scratch) {
  const std::string upper = UpperName(data);
  if (upper.size() != data.size()) return "upper-casing changed the length";
  std::string lower(data);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (bool in_zone : {true, false}) {
    ItemKind kind = KindOfItem(data, in_zone);
    if (kind != KindOfItem(upper, in_zone) || kind != KindOfItem(lower, in_zone))
      return "the kind of a name depends on its case";
    if (kind != ItemKind::kNone && data.size() != 12) return "a name of another length has a kind";
    if (kind == ItemKind::kPointDirectory && !in_zone)
      return "a point directory in a point directory";
  }
  if (ZoneFromDirectoryName(data) != ZoneFromDirectoryName(upper))
    return "the zone of a name depends on its case";
  if (data.size() <= 4 && HexField(data) > 0xFFFF) return "four characters beyond 16 bits";

  // The walk over the names as real directory entries.
  std::vector<std::string> names;
  for (size_t at = 0; at <= data.size() && names.size() < 12;) {
    size_t end = data.find_first_of(std::string_view("/\0", 2), at);
    if (end == std::string_view::npos) end = data.size();
    std::string name(data.substr(at, std::min<size_t>(end - at, 255)));
    if (!name.empty() && name != "." && name != "..") names.push_back(name);
    at = end + 1;
  }
  if (names.empty()) return {};
  // The first name is the zone directory's, the others are its items; an
  // item named as a point directory becomes one and holds the items again.
  // The zone directory's name holds no wildcard: a zone area path with one
  // stands for its first match, which need not be this directory.
  std::replace_if(
      names[0].begin(), names[0].end(), [](char c) { return c == '*' || c == '?'; }, '_');
  const std::string zone_dir = scratch + "/" + names[0];
  if (mkdir(zone_dir.c_str(), 0755) != 0) return {};
  for (size_t i = 1; i < names.size(); ++i) {
    const std::string item = zone_dir + "/" + names[i];
    if (KindOfItem(names[i], true) == ItemKind::kPointDirectory) {
      if (mkdir(item.c_str(), 0755) != 0) continue;
      for (size_t k = 1; k < names.size(); ++k)
        if (KindOfItem(names[k], true) != ItemKind::kPointDirectory)
          detail::WriteWhole(item + "/" + names[k], "x");
    } else {
      detail::WriteWhole(item, "x");
    }
  }

  Settings settings;
  settings.mainzone = 2;
  settings.zone_areas.push_back(ZoneArea{zone_dir, "caption"});
  MemoryConsole console;
  CountingTiming timing;
  RunTotals totals;
  EntryTable table;
  Warnings warnings = Warnings::Kept(console);
  Scanner scanner(settings, console, timing, totals, table, warnings);
  ScanResult result = ScanZoneArea(scanner, 0, ListZoneArea(settings, 0));
  detail::EmptyDirectory(scratch);

  if (!result.ok) return "a walk over plain files ended the run";
  if (timing.waited_ms != 0) return "the walk waited for a file";
  const uint16_t zone = ZoneFromDirectoryName(names[0]).value_or(settings.mainzone);
  int64_t files = 0;
  for (const OutboundEntry& e : table.entries) {
    if (e.files == 0) continue;
    if (e.address.zone != zone) return "an entry of zone " + std::to_string(e.address.zone);
    files += e.files;
  }
  if (files != totals.files) return "the total of files differs from the entries";
  return {};
}

namespace detail {

/// Decodes `bytes` as a UTF-8 terminal or reader would, strictly (no
/// overlong form, no surrogate, nothing beyond U+10FFFF); nothing when they
/// are not valid UTF-8.
inline std::optional<std::u32string> DecodeUtf8(std::string_view bytes) {
  std::u32string out;
  for (size_t i = 0; i < bytes.size();) {
    const unsigned char lead = static_cast<unsigned char>(bytes[i]);
    size_t length = lead < 0x80         ? 1
                    : (lead >> 5) == 6  ? 2
                    : (lead >> 4) == 14 ? 3
                    : (lead >> 3) == 30 ? 4
                                        : 0;
    if (length == 0 || i + length > bytes.size()) return std::nullopt;
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(bytes[i + k]);
      if ((next >> 6) != 2) return std::nullopt;
      c = (c << 6) | (next & 0x3F);
    }
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kSmallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    out.push_back(c);
    i += length;
  }
  return out;
}

inline std::string EncodeUtf8(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

/// A text as the JSON report and the web page must give it back: valid
/// UTF-8 as it is, anything else read as code page 437 (bytes below 128
/// standing for themselves).
inline std::string ReportsText(std::string_view text) {
  if (DecodeUtf8(text)) return std::string(text);
  std::string out;
  for (char b : text) {
    const unsigned char c = static_cast<unsigned char>(b);
    out += c < 0x80 ? std::string(1, b) : EncodeUtf8(Cp437CodePoint(c));
  }
  return out;
}

/// A field of `width` bytes (the name column, a caption) as the reports
/// must give it back: when the cut to the field left the first bytes of a
/// UTF-8 character at its end and all before them is UTF-8, the text before
/// them; then as ReportsText, leading and trailing blanks dropped.
inline std::string ReportsField(std::string_view text, size_t width) {
  std::string field(text.substr(0, width));
  if (text.size() >= width) {
    for (size_t k = 1; k <= 3 && k < field.size(); ++k) {
      const std::string_view tail = std::string_view(field).substr(field.size() - k);
      const unsigned char lead = static_cast<unsigned char>(tail[0]);
      const size_t needed = lead >= 0xF0 && lead <= 0xF4   ? 4
                            : lead >= 0xE0 && lead <= 0xEF ? 3
                            : lead >= 0xC2 && lead <= 0xDF ? 2
                                                           : 0;
      bool continuation = true;
      for (size_t c = 1; c < k; ++c)
        continuation = continuation && (static_cast<unsigned char>(tail[c]) >> 6) == 2;
      if (needed > k && continuation &&
          DecodeUtf8(std::string_view(field).substr(0, field.size() - k))) {
        field.resize(field.size() - k);
        break;
      }
    }
  }
  std::string out = ReportsText(field);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  out.erase(
      0, out.find_first_not_of(' ') == std::string::npos ? out.size() : out.find_first_not_of(' '));
  return out;
}

/// A text as the page shows it: its control characters as their
/// code-page-437 glyphs.
inline std::string PageShown(const std::string& utf8) {
  std::string shown;
  const std::u32string characters = DecodeUtf8(utf8).value_or(std::u32string());
  for (char32_t c : characters)
    shown += EncodeUtf8(c < 0x20 || c == 0x7F ? Cp437CodePoint(static_cast<unsigned char>(c)) : c);
  return shown;
}

/// The input cut into at most `most` texts at each byte 0xFF.
inline std::vector<std::string> Texts(std::string_view data, size_t most) {
  std::vector<std::string> texts;
  while (texts.size() + 1 < most) {
    size_t cut = data.find('\xFF');
    if (cut == std::string_view::npos) break;
    texts.emplace_back(data.substr(0, cut));
    data.remove_prefix(cut + 1);
  }
  texts.emplace_back(data);
  return texts;
}

/// What a stream of screen bytes may hold besides text: CR, LF and the
/// console's own escape sequences (ESC "[" digits and ";" then a letter).
/// Gives the first thing that a terminal would obey but the console did not
/// write: a C0 control, DEL, a C1 control (U+0080 to U+009F), a foreign
/// escape; empty when there is none.
inline std::string ForeignControl(const std::u32string& shown, bool escapes_allowed) {
  for (size_t i = 0; i < shown.size(); ++i) {
    const char32_t c = shown[i];
    if (c == U'\r' || c == U'\n') continue;
    if (c == 0x1B && escapes_allowed && i + 1 < shown.size() && shown[i + 1] == U'[') {
      size_t k = i + 2;
      while (k < shown.size() && ((shown[k] >= U'0' && shown[k] <= U'9') || shown[k] == U';')) ++k;
      if (k < shown.size() &&
          ((shown[k] >= U'A' && shown[k] <= U'Z') || (shown[k] >= U'a' && shown[k] <= U'z'))) {
        i = k;
        continue;
      }
    }
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F)) {
      char text[32];
      std::snprintf(text, sizeof text, "U+%04X at %zu", static_cast<unsigned>(c), i);
      return text;
    }
  }
  return {};
}

/// What a console wrote into a memory stream.
struct ScreenCapture {
  ScreenCapture() : file(open_memstream(&data, &size)) {}
  ~ScreenCapture() {
    if (file) fclose(file);
    free(data);
  }
  ScreenCapture(const ScreenCapture&) = delete;
  ScreenCapture& operator=(const ScreenCapture&) = delete;
  std::string Bytes() {
    fflush(file);
    return std::string(data ? data : "", size);
  }
  char* data = nullptr;
  size_t size = 0;
  FILE* file;
};

}  // namespace detail

/// Texts from outside (the input, cut at 0xFF) on the screen: decoded as
/// the terminal decodes them, the screen's bytes hold no control but the
/// console's own (no C0 control, no DEL, no C1 control on a UTF-8 screen;
/// no control byte on any other), each text takes the columns it is
/// counted for, and a text fitted to a width takes exactly that width.
inline std::string ScreenTextTarget(std::string_view data, const std::string&) {
  if (data.empty()) return {};
  const size_t width = static_cast<uint8_t>(data[0]) % 90;
  data.remove_prefix(1);
  const std::vector<std::string> texts = detail::Texts(data, 8);
  for (const std::string& text : texts) {
    for (bool utf8 : {true, false}) {
      std::string bytes;
      const size_t columns = AppendScreenText(text, utf8, &bytes);
      if (columns != ScreenColumns(text, utf8))
        return "AppendScreenText and ScreenColumns count other columns";
      const std::u32string characters = ScreenCharacters(text, utf8);
      if ((utf8 ? DisplayColumns(characters) : characters.size()) != columns)
        return "ScreenCharacters and AppendScreenText count other columns";
      std::string from_characters;
      AppendScreenBytes(ScreenCharacters(text, utf8), utf8, &from_characters);
      if (from_characters != bytes) return "the characters and the text give other bytes";
      std::u32string shown;
      if (utf8) {
        std::optional<std::u32string> decoded = detail::DecodeUtf8(bytes);
        if (!decoded) return "a UTF-8 screen gets bytes that are not UTF-8";
        shown = *decoded;
        if (DisplayColumns(shown) != columns)
          return "a UTF-8 screen shows another number of columns";
      } else {
        for (char b : bytes) shown.push_back(static_cast<unsigned char>(b));
        // Bytes 128 and above are code page 437 characters there.
        for (char32_t& c : shown)
          if (c >= 0x80) c = U'x';
      }
      if (std::string found = detail::ForeignControl(shown, false); !found.empty())
        return std::string(utf8 ? "UTF-8" : "plain") + " screen text holds " + found;
      std::string fitted_bytes;
      if (AppendScreenText(FitToScreenColumns(text, width, utf8), utf8, &fitted_bytes) != width)
        return "a text fitted to " + std::to_string(width) + " columns takes another width";
    }
  }
  // The same texts through the terminal console, with colours and moves.
  for (bool utf8 : {true, false}) {
    detail::ScreenCapture capture;
    if (!capture.file) return {};
    {
      TerminalConsole console(capture.file, utf8, true);
      console.Clear();
      int color = 1;
      for (const std::string& text : texts) {
        console.SetColor(color++ % 16);
        console.Write(text);
        console.MoveToColumn(console.Column() > 3 ? console.Column() - 2 : 1);
        console.Write(text);
        console.LineEnd();
      }
      console.Flush();
    }
    const std::string bytes = capture.Bytes();
    std::u32string shown;
    if (utf8) {
      std::optional<std::u32string> decoded = detail::DecodeUtf8(bytes);
      if (!decoded) return "the UTF-8 terminal gets bytes that are not UTF-8";
      shown = *decoded;
    } else {
      for (char b : bytes) {
        const unsigned char c = static_cast<unsigned char>(b);
        shown.push_back(c >= 0x80 ? U'x' : c);
      }
    }
    if (std::string found = detail::ForeignControl(shown, true); !found.empty())
      return std::string(utf8 ? "UTF-8" : "plain") + " terminal output holds " + found;
  }
  return {};
}

namespace detail {

/// The text nodes and attribute values of a page, entities decoded; empty
/// with `error` set when it is no well-formed page (a tag not closed, an
/// element closed that was not open, an unknown entity, a "<" in text).
struct PageTexts {
  std::vector<std::string> texts;
  std::string error;
};

inline PageTexts ParsePage(std::string_view page) {
  static constexpr std::string_view kVoid[] = {"meta",  "br",   "hr",  "img",
                                               "input", "link", "col", "!doctype"};
  PageTexts parsed;
  std::vector<std::string> open;
  auto decode = [&](std::string_view raw, std::string* out) -> bool {
    for (size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] != '&') {
        *out += raw[i];
        continue;
      }
      const size_t semi = raw.find(';', i);
      if (semi == std::string_view::npos) return false;
      std::string_view name = raw.substr(i + 1, semi - i - 1);
      if (name == "amp")
        *out += '&';
      else if (name == "lt")
        *out += '<';
      else if (name == "gt")
        *out += '>';
      else if (name == "quot")
        *out += '"';
      else if (name == "apos" || name == "#39")
        *out += '\'';
      else if (name.size() > 1 && name[0] == '#') {
        uint32_t value = 0;
        auto [end, ec] =
            name[1] == 'x' || name[1] == 'X'
                ? std::from_chars(name.data() + 2, name.data() + name.size(), value, 16)
                : std::from_chars(name.data() + 1, name.data() + name.size(), value);
        if (ec != std::errc() || end != name.data() + name.size()) return false;
        *out += EncodeUtf8(value);
      } else {
        return false;
      }
      i = semi;
    }
    return true;
  };
  size_t i = 0;
  std::string text;
  while (i < page.size()) {
    if (!open.empty() && (open.back() == "script" || open.back() == "style")) {
      // Script and style are raw text up to their end tag, and no text
      // nodes of the page's reader.
      i = page.find("</" + open.back(), i);
      if (i == std::string_view::npos) {
        parsed.error = "a script or style not closed";
        return parsed;
      }
    }
    if (page[i] != '<') {
      const size_t lt = page.find('<', i);
      const std::string_view raw = page.substr(i, lt == std::string_view::npos ? lt : lt - i);
      if (raw.find('>') != std::string_view::npos) {
        parsed.error = "a \">\" in text";
        return parsed;
      }
      std::string decoded;
      if (!decode(raw, &decoded)) {
        parsed.error = "an unknown entity in text";
        return parsed;
      }
      parsed.texts.push_back(decoded);
      i = lt == std::string_view::npos ? page.size() : lt;
      continue;
    }
    // A tag: its name, then attributes whose values stand in quotes.
    size_t k = i + 1;
    const bool closing = k < page.size() && page[k] == '/';
    if (closing) ++k;
    const size_t name_start = k;
    while (k < page.size() && page[k] != ' ' && page[k] != '>' && page[k] != '\n' && page[k] != '/')
      ++k;
    std::string name(page.substr(name_start, k - name_start));
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    while (k < page.size() && page[k] != '>') {
      if (page[k] == '"' || page[k] == '\'') {
        const char quote = page[k];
        const size_t end = page.find(quote, k + 1);
        if (end == std::string_view::npos) {
          parsed.error = "an attribute value not closed";
          return parsed;
        }
        std::string decoded;
        if (!decode(page.substr(k + 1, end - k - 1), &decoded)) {
          parsed.error = "an unknown entity in an attribute";
          return parsed;
        }
        parsed.texts.push_back(decoded);
        k = end + 1;
        continue;
      }
      if (page[k] == '<') {
        parsed.error = "a \"<\" inside a tag";
        return parsed;
      }
      ++k;
    }
    if (k >= page.size()) {
      parsed.error = "a tag not closed";
      return parsed;
    }
    const bool self_closing = page[k - 1] == '/';
    bool is_void = self_closing;
    for (std::string_view v : kVoid) is_void = is_void || name == v;
    if (closing) {
      if (open.empty() || open.back() != name) {
        parsed.error = "</" + name + "> closes " + (open.empty() ? "nothing" : open.back());
        return parsed;
      }
      open.pop_back();
    } else if (!is_void) {
      open.push_back(name);
    }
    i = k + 1;
  }
  if (!open.empty()) parsed.error = "<" + open.back() + "> is not closed";
  return parsed;
}

}  // namespace detail

/// The JSON report and the web page of rows whose paths come from the input
/// (cut at 0xFF; a zone area's path, listed files that are missing, a try
/// file's text): the JSON parses and gives back each text as UTF-8 (a
/// valid UTF-8 text as it is, any other read as code page 437); the page
/// parses as HTML, and its text nodes and attribute values give back each
/// text that it shows (inputs without NUL).
inline std::string ReportsTarget(std::string_view data, const std::string&) {
  if (data.find('\0') != std::string_view::npos) return {};
  const std::vector<std::string> texts = detail::Texts(data, 6);
  ZoneAreaRecord area;
  area.path = texts[0];
  // As the walk and the name column leave them: padded to their widths.
  area.caption = texts[0];
  area.caption.resize(std::max<size_t>(area.caption.size(), 82), ' ');
  area.caption.resize(82);
  area.zone = 2;
  area.bar = true;
  AddressRecord row;
  row.address = {2, 241, 10, 0};
  row.name = texts.size() > 1 ? texts[1] : texts[0];
  row.name.resize(31, ' ');
  row.name_source = NameSource::kTable;
  row.files = 1;
  row.bytes = 100;
  row.oldest = {24, 12, 2026};
  for (size_t i = 1; i < texts.size(); ++i) row.missing.push_back(texts[i]);
  row.missing_count = static_cast<int64_t>(row.missing.size());
  if (texts.size() > 1) {
    TryNote tried;
    tried.text = texts.back();
    row.last_try = tried;
  }

  // Both writers as the run drives them, into memory: a real file would
  // cost each input a sync to the disk.
  struct MemoryOutput : TextOutput {
    void Write(std::string_view bytes) override { text.append(bytes); }
    std::string text;
  };
  Settings settings;
  settings.html_details = true;
  MemoryOutput json_output;
  MemoryOutput page_output;
  JsonReportWriter json_writer(json_output);
  HtmlReportWriter page_writer(page_output, settings);
  QueueReport report(LocalTime{2026, 12, 25, 12, 0, 0, 0});
  report.Add(json_writer);
  report.Add(page_writer);
  report.BeginRun();
  report.BeginZoneArea(area);
  report.Row(row);
  report.EndZoneArea();
  report.EndRun(RunTotals{});
  const std::string& json_text = json_output.text;
  const std::string& page = page_output.text;

  nlohmann::json json;
  try {
    json = nlohmann::json::parse(json_text);
  } catch (const std::exception& e) {
    return std::string("the JSON report does not parse: ") + e.what();
  }
  try {
    const auto& a = json.at("zone_areas").at(0);
    if (a.at("path").get<std::string>() != detail::ReportsText(texts[0]))
      return "the JSON report gives another path";
    if (a.at("caption").get<std::string>() != detail::ReportsField(area.caption, 82))
      return "the JSON report gives another caption";
    if (a.at("entries").at(0).at("name").get<std::string>() != detail::ReportsField(row.name, 31))
      return "the JSON report gives another name";
    const auto& missing = a.at("entries").at(0).at("missing");
    if (missing.size() != texts.size() - 1) return "the JSON report lists other missing files";
    for (size_t i = 1; i < texts.size(); ++i)
      if (missing.at(i - 1).get<std::string>() != detail::ReportsText(texts[i]))
        return "the JSON report gives another missing path";
    if (texts.size() > 1 && a.at("entries").at(0).at("last_try").at("text").get<std::string>() !=
                                detail::ReportsText(texts.back()))
      return "the JSON report gives another try text";
  } catch (const std::exception& e) {
    return std::string("the JSON report lacks a field: ") + e.what();
  }

  if (!detail::DecodeUtf8(page)) return "the web page is not UTF-8";
  detail::PageTexts parsed = detail::ParsePage(page);
  if (!parsed.error.empty()) return "the web page does not parse: " + parsed.error;
  // A text shows on the page as its UTF-8 form, its control characters as
  // their code-page-437 glyphs; one listed path is one line of a title.
  auto shows = [&](const std::string& text) {
    for (const std::string& t : parsed.texts)
      if (t.find(text) != std::string::npos) return true;
    return false;
  };
  if (!shows(detail::PageShown(detail::ReportsField(row.name, 31))))
    return "the web page does not give back the name";
  std::string caption = area.caption.substr(0, 76);
  if (!shows(detail::PageShown(detail::ReportsField(caption, 76))))
    return "the web page does not give back the caption";
  for (size_t i = 1; i < texts.size(); ++i) {
    const std::string shown = detail::PageShown(detail::ReportsText(texts[i]));
    bool found = false;
    for (const std::string& t : parsed.texts)
      found = found || t.find(shown + "\n") != std::string::npos;
    if (!found) return "the web page does not give back the missing path " + std::to_string(i);
  }
  return {};
}

/// binkd's configuration: every line split as binkd splits it gives back
/// its words when they are quoted again; every domain has a zone and a
/// directory of its own; every note names a line of the file; a lock age
/// lies in binkd's range. Inputs with an include are passed over: the
/// files they name lie outside the scratch directory.
inline std::string BinkdConfigTarget(std::string_view data, const std::string& scratch) {
  std::string lower(data);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower.find("include") != std::string::npos) return {};
  const std::string path = scratch + "/binkd.cfg";
  if (!detail::WriteWhole(path, data)) return {};
  const BinkdConfiguration config = ReadBinkdConfiguration(path);
  const std::vector<std::string> lines = detail::ReadLines(path);
  unlink(path.c_str());
  for (const std::string& line : lines) {
    const BinkdWords split = SplitBinkdLine(line);
    if (!split.problem.empty()) continue;
    std::string quoted;
    for (const std::string& w : split.words) {
      quoted += " \"";
      for (char c : w) {
        if (c == '\\' || c == '"') quoted += '\\';
        quoted += c;
      }
      quoted += '"';
    }
    const BinkdWords again = SplitBinkdLine(quoted);
    if (!again.problem.empty() || again.words != split.words)
      return "the words of a line do not come back when quoted again";
  }
  for (const BinkdDomain& d : config.domains) {
    if (d.zone == 0) return "a domain of zone 0";
    if (d.base.empty() || d.base.find_first_of("/\\") != std::string::npos)
      return "a domain's directory without a last part of its own";
    const std::string dir = d.Directory();
    if (dir.size() < d.base.size() ||
        dir.compare(dir.size() - d.base.size(), d.base.size(), d.base))
      return "a domain's directory does not end in its last part";
  }
  for (const BinkdNote& n : config.notes)
    if (n.place.file != path || n.place.line < 1 || n.place.line > static_cast<int>(lines.size()))
      return "a note names no line of the file";
  if (config.kill_old_bsy_seconds &&
      (*config.kill_old_bsy_seconds < 1 || *config.kill_old_bsy_seconds > 2147483647))
    return "a lock age outside binkd's range";
  if (!config.failures.empty() && !RunsAsRoot()) return "the file could not be read back";
  return {};
}

struct Target {
  const char* name;
  TargetBody body;
};

/// Every target by the name of its corpus and regression directories.
inline constexpr Target kTargets[] = {
    {"configuration", ConfigurationTarget}, {"text_to_number", TextToNumberTarget},
    {"flow_file_line", FlowFileLineTarget}, {"nodelist", NodelistTarget},
    {"pointlist", PointlistTarget},         {"outbound_names", OutboundNamesTarget},
    {"screen_text", ScreenTextTarget},      {"reports", ReportsTarget},
    {"binkd_config", BinkdConfigTarget},
};

/// The libFuzzer side: one scratch directory per process, and an abort on
/// a finding so that libFuzzer keeps the input.
inline int RunUnderFuzzer(TargetBody body, const uint8_t* data, size_t size) {
  struct Scratch {
    Scratch() {
      const char* base = getenv("TMPDIR");
      path = std::string(base && *base ? base : "/tmp") + "/quorvel-fuzz-XXXXXX";
      if (!mkdtemp(path.data())) abort();
    }
    ~Scratch() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
    std::string path;
  };
  static const Scratch scratch;
  std::string finding =
      body(std::string_view(reinterpret_cast<const char*>(data), size), scratch.path);
  detail::EmptyDirectory(scratch.path);
  if (!finding.empty()) {
    fprintf(stderr, "finding: %s\n", finding.c_str());
    abort();
  }
  return 0;
}

}  // namespace quorvel::fuzz
