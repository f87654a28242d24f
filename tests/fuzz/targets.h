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

#include "config/config_reader.h"
#include "config/settings.h"
#include "names/list_line.h"
#include "names/list_scan.h"
#include "names/name_sources.h"
#include "outbound/entry.h"
#include "outbound/flow_file.h"
#include "outbound/item_names.h"
#include "outbound/scan.h"
#include "platform/text_file.h"
#include "platform/timing.h"
#include "support/counting_timing.h"
#include "support/memory_console.h"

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

inline std::string Describe(const FidoAddress& a) {
  return AddressString(a);
}

inline std::string Shown(const std::optional<std::string>& name) {
  return name ? "\"" + *name + "\"" : "(none)";
}

/// A list name must fill the 31 columns and begin with the prefix.
inline std::string CheckListName(const std::optional<std::string>& name,
                                 std::string_view pre_string) {
  if (!name) return {};
  if (name->size() != kListNameLength) return "a list name of " + std::to_string(name->size()) +
                                               " characters: " + Shown(name);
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
  std::vector<std::string> lines = detail::ReadLines(path);
  unlink(path.c_str());
  if (!opened.ok()) return "the configuration could not be read back";

  for (const std::string& line : lines) {
    if (line.size() > kMaxLineLength) return "a line longer than 255 characters was read";
    if (line.find_first_of("\r\n\x1a") != std::string::npos)
      return "a line holds a line end or the end-of-text mark";
  }
  for (const NameEntry& e : settings.name_table)
    if (!e.display_name.empty() && e.display_name.size() != 31)
      return "a display name of " + std::to_string(e.display_name.size()) + " characters";
  for (const ZoneArea& a : settings.zone_areas)
    if (a.path.size() > 79 || a.caption.size() > 82) return "a zone area beyond its limits";
  for (const PointlistRef& p : settings.pointlists)
    if (p.path.size() > 200) return "a pointlist path beyond 200 characters";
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
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value,
                                     hex ? 16 : 10);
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
    if (!path) return rest <= 1 ? std::string() : "a path of " + std::to_string(rest) +
                                                      " characters was not listed";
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
  std::vector<FidoAddress> addresses = {{0, 0, 0, 0}, {2, 241, 10, 0}, {1, 1, 0, 0},
                                        {65535, 65535, 65535, 0}, {2, 2, 0, 0}};
  NodelistPosition position;
  for (const std::string& line : detail::ReadLines(settings.nodelist)) {
    if (addresses.size() >= 16) break;
    if (ApplyNodelistLine(line, &position))
      addresses.push_back(FidoAddress{position.zone, position.net, position.node, 0});
  }
  addresses.push_back(FidoAddress{2, 241, 10, 1});  // a point: never from the nodelist

  MemoryConsole console;
  NameSources sources(settings, console);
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
  NameSources sources(settings, console);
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
    if (kind == ItemKind::kPointDirectory && !in_zone) return "a point directory in a point directory";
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
  std::replace_if(names[0].begin(), names[0].end(), [](char c) { return c == '*' || c == '?'; },
                  '_');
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
  Scanner scanner(settings, console, timing, totals, table);
  ScanResult result = ScanZoneArea(scanner, 0);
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

struct Target {
  const char* name;
  TargetBody body;
};

/// Every target by the name of its corpus and regression directories.
inline constexpr Target kTargets[] = {
    {"configuration", ConfigurationTarget}, {"text_to_number", TextToNumberTarget},
    {"flow_file_line", FlowFileLineTarget}, {"nodelist", NodelistTarget},
    {"pointlist", PointlistTarget},         {"outbound_names", OutboundNamesTarget},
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
