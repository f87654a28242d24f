// SPDX-License-Identifier: MIT
#include "config/binkd_config.h"

#include <cctype>
#include <cerrno>
#include <limits>

#include "config/quoted.h"
#include "platform/configuration_owner.h"
#include "platform/line_reader.h"

namespace quorvel {
namespace {

/// binkd follows includes as deep as the files go; a file that includes
/// itself would never end.
constexpr int kMaxIncludeDepth = 8;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

std::string Lower(std::string_view text) {
  std::string s(text);
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Where(const BinkdPlace& place) {
  return place.file + " line " + std::to_string(place.line);
}

/// A zone as a domain line gives it: decimal, 1 to 65535.
std::optional<uint16_t> ZoneNumber(std::string_view text) {
  if (text.empty() || text.size() > 5) return std::nullopt;
  uint32_t zone = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    zone = zone * 10 + static_cast<uint32_t>(c - '0');
  }
  if (zone == 0 || zone > 0xFFFF) return std::nullopt;
  return static_cast<uint16_t>(zone);
}

struct Reader {
  BinkdConfiguration config;

  void Note(const BinkdPlace& place, std::string text, bool finding = false) {
    config.notes.push_back({place, std::move(text), finding});
  }

  void Domain(const BinkdPlace& place, const std::vector<std::string>& words) {
    auto cannot = [&](const std::string& why) {
      Note(place, "domain: " + why + "; the line gives nothing", true);
    };
    if (words.size() < 4 || words.size() > 5) {
      cannot("binkd takes NAME DIR ZONE [ROOT-DOMAIN] or NAME alias-for OTHER after the word");
      return;
    }
    const std::string& name = words[1];
    for (const BinkdDomain& d : config.domains)
      if (Lower(d.name) == Lower(name))
        return cannot("the domain " + name + " stands before, at " + Where(d.place));
    for (const std::string& alias : aliases)
      if (alias == Lower(name)) return cannot("the domain " + name + " stands before");
    if (Lower(words[2]) == "alias-for") {
      if (words.size() != 4) return cannot("an alias-for line names one domain");
      for (const BinkdDomain& d : config.domains)
        if (Lower(d.name) == Lower(words[3])) {
          aliases.push_back(Lower(name));
          Note(place,
               "domain " + name + ": another name of " + d.name + ", no zone area of its own");
          return;
        }
      for (const std::string& alias : aliases)
        if (alias == Lower(words[3])) {
          aliases.push_back(Lower(name));
          Note(place,
               "domain " + name + ": another name of " + words[3] + ", no zone area of its own");
          return;
        }
      return cannot("alias-for names no domain before it: " + words[3]);
    }
    const std::optional<uint16_t> zone = ZoneNumber(words[3]);
    if (!zone) return cannot("the zone " + Quoted(words[3]) + " is no number from 1 to 65535");
    // binkd takes DIR apart at its last separator, "/" or "\".
    std::string dir = words[2];
    while (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
    const size_t cut = dir.find_last_of("/\\");
    BinkdDomain domain;
    domain.name = name;
    domain.parent = cut == std::string::npos ? "" : dir.substr(0, cut);
    domain.base = cut == std::string::npos ? dir : dir.substr(cut + 1);
    if (domain.base.empty() || domain.base == "." || domain.base == "..")
      return cannot("the directory " + Quoted(words[2]) + " names no outbound");
    if (cut == 0) domain.parent = "/";
    domain.zone = *zone;
    domain.place = place;
    config.domains.push_back(std::move(domain));
  }

  void KillOldBsy(const BinkdPlace& place, const std::vector<std::string>& words) {
    if (words.size() != 2) {
      Note(place, "kill-old-bsy: binkd takes one time after the word; the line gives nothing",
           true);
      return;
    }
    const std::optional<int64_t> seconds = BinkdInterval(words[1]);
    if (!seconds) {
      Note(place,
           "kill-old-bsy: " + Quoted(words[1]) +
               " is no time binkd reads (such as 12h or 43200); the line gives nothing",
           true);
      return;
    }
    config.kill_old_bsy_seconds = seconds;
    config.kill_old_bsy_place = place;
  }

  void File(const std::string& path, const BinkdPlace* included_at, int depth) {
    LineReader reader;
    const OpenResult opened = reader.Open(path);
    if (!opened.ok()) {
      // An include that is not there is passed over, as a path of the
      // configuration that is not there; binkd's own file is needed.
      const bool gone = opened.error == ENOENT || opened.error == ENOTDIR;
      if (included_at && gone)
        Note(*included_at, "include: no such file: " + path + "; passed over", true);
      else
        config.failures.push_back({path, opened.error, {}, false});
      return;
    }
    if (std::optional<std::string> refused = RefusedConfiguration(reader)) {
      config.failures.push_back({path, 0, *refused, false});
      return;
    }
    if (included_at) Note(*included_at, "include: reads " + path);
    std::string line;
    int number = 0;
    while (reader.ReadLine(&line)) {
      ++number;
      const BinkdWords split = SplitBinkdLine(line);
      if (split.words.empty()) continue;
      const std::string keyword = Lower(split.words[0]);
      if (keyword != "domain" && keyword != "include" && keyword != "kill-old-bsy") continue;
      const BinkdPlace place{path, number};
      if (!split.problem.empty()) {
        Note(place, keyword + ": " + split.problem + "; the line gives nothing", true);
        continue;
      }
      if (keyword == "domain") {
        Domain(place, split.words);
      } else if (keyword == "kill-old-bsy") {
        KillOldBsy(place, split.words);
      } else if (split.words.size() != 2) {
        Note(place, "include: binkd takes one file name after the word; the line gives nothing",
             true);
      } else if (depth >= kMaxIncludeDepth) {
        Note(place,
             "include: files included " + std::to_string(kMaxIncludeDepth) +
                 " deep (does a file include itself?); passed over",
             true);
      } else {
        File(split.words[1], &place, depth + 1);
        if (config.refused()) return;
      }
    }
    if (reader.error() != 0) config.failures.push_back({path, reader.error(), {}, true});
  }

  std::vector<std::string> aliases;  // lower case
};

}  // namespace

std::string BinkdDomain::Directory() const {
  if (parent.empty()) return base;
  if (parent == "/") return "/" + base;
  return parent + "/" + base;
}

bool BinkdConfiguration::refused() const {
  for (const BinkdFailure& f : failures)
    if (!f.refused.empty()) return true;
  return false;
}

BinkdWords SplitBinkdLine(std::string_view line) {
  BinkdWords split;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i >= line.size() || line[i] == '#') break;
    std::string word;
    bool quoted = false;
    for (; i < line.size() && (quoted || !IsBlank(line[i])); ++i) {
      const char c = line[i];
      if (c == '"') {
        quoted = !quoted;
      } else if (c == '\\') {
        const char next = i + 1 < line.size() ? line[i + 1] : '\0';
        if (next != '\\' && next != '"') {
          split.problem = "binkd reads \"\\" + std::string(next ? 1 : 0, next) +
                          "\" as a control character (write \"\\\\\" for \"\\\")";
          return split;
        }
        word += next;
        ++i;
      } else if (c == '%') {
        split.problem = "\"%\" names a variable of binkd's environment, which is not read here";
        return split;
      } else {
        word += c;
      }
    }
    if (quoted) {
      split.problem = "a double quote is not closed";
      return split;
    }
    split.words.push_back(std::move(word));
  }
  return split;
}

std::optional<int64_t> BinkdInterval(std::string_view text) {
  if (text.empty()) return std::nullopt;
  int64_t total = 0;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    int64_t number = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      number = number * 10 + (text[i] - '0');
      if (number > std::numeric_limits<int32_t>::max()) return std::nullopt;
    }
    int64_t unit = 1;
    if (i < text.size()) {
      switch (std::tolower(static_cast<unsigned char>(text[i]))) {
        case 's': unit = 1; break;
        case 'm': unit = 60; break;
        case 'h': unit = 3600; break;
        case 'd': unit = 86400; break;
        case 'w': unit = 7 * 86400; break;
        default: return std::nullopt;
      }
      ++i;
    }
    total += number * unit;
    if (total > std::numeric_limits<int32_t>::max()) return std::nullopt;
  }
  if (total < 1) return std::nullopt;
  return total;
}

BinkdConfiguration ReadBinkdConfiguration(const std::string& path) {
  Reader reader;
  reader.File(path, nullptr, 0);
  return std::move(reader.config);
}

}  // namespace quorvel
