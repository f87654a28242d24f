// SPDX-License-Identifier: MIT
#include "run/config_dump.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

#include "base/right_aligned.h"
#include "platform/console.h"
#include "platform/dir_search.h"
#include "platform/warning.h"
#include "platform/write_access.h"

namespace quorvel {
namespace {

constexpr std::string_view kNote = "        ";
constexpr std::string_view kFinding = "      ! ";

/// The directory a file of that path is made in.
std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

/// Why the running user (the run_as user, whose identity the dump has
/// taken) cannot write an output as the run would: a regular file is
/// replaced in its directory, or rewritten in place when only the file
/// may be written; a device or FIFO is written in place; the log is
/// appended to, or made in its directory. Nothing when it can.
std::optional<std::string> WriteProblem(PathRole role, const std::string& path,
                                        const std::optional<FoundFile>& found,
                                        const std::string& dir) {
  const int file_error = found ? WriteAccessError(path, false) : ENOENT;
  if (found && (role == PathRole::kFileToAppend || !found->is_regular)) {
    if (file_error == 0) return std::nullopt;
    return CannotText(role == PathRole::kFileToAppend ? "append to" : "write", path, file_error);
  }
  const int dir_error = WriteAccessError(dir, true);
  if (dir_error == 0 || file_error == 0) return std::nullopt;
  if (!found)
    return CannotText("create", path, dir_error) + " (the directory " + dir +
           " may not be written)";
  return CannotText("write", path, dir_error) + " (neither the directory " + dir +
         " nor the file may be written)";
}

/// What is wrong with a path of the configuration; nothing when it is
/// there as its role needs it.
std::optional<std::string> PathProblem(PathRole role, const std::string& path) {
  int error = 0;
  std::optional<FoundFile> found = FindExact(path, SearchMask::kEverything, &error);
  // Something there that cannot be looked up is named by its reason, never
  // as missing.
  if (!found && error != 0) return CannotText("read", path, error);
  switch (role) {
    case PathRole::kDirectory:
      if (!found) return "no such directory: " + path;
      if (!found->is_directory) return "not a directory: " + path;
      return std::nullopt;
    case PathRole::kFile:
      if (!found) return "no such file: " + path;
      if (!found->is_regular) return "not a regular file: " + path;
      return std::nullopt;
    case PathRole::kFileToWrite:
    case PathRole::kFileToAppend: {
      if (found && found->is_directory) return "a directory, not a file: " + path;
      const std::string dir = DirectoryOf(path);
      std::optional<FoundFile> parent = FindExact(dir, SearchMask::kEverything);
      if (!parent) return "no such directory: " + dir + " (for " + path + ")";
      if (!parent->is_directory) return "not a directory: " + dir + " (for " + path + ")";
      return WriteProblem(role, path, found, dir);
    }
  }
  return std::nullopt;
}

bool IsEmptyLine(const std::string& text) {
  return text.find_first_not_of(' ') == std::string::npos;
}

std::string Lower(std::string_view text) {
  std::string s(text);
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Allowed(const KeywordPlace& k) {
  if (k.last == 0) return "anywhere";
  if (k.last == 1) return "at character 1";
  return "at character 1 to " + std::to_string(k.last);
}

/// Why no keyword took a line that names one in another case or at a
/// place where it does not count; empty when it names none.
std::string WhyNotTaken(const std::string& text) {
  const KeywordPlace* best = nullptr;
  size_t best_at = 0;
  const std::string lower = Lower(text);
  for (const KeywordPlace& k : ConfigurationKeywords()) {
    const size_t at = lower.find(k.word);
    if (at == std::string::npos) continue;
    if (!best || k.word.size() > best->word.size()) {
      best = &k;
      best_at = at;
    }
  }
  if (!best) return "";
  const std::string written = text.substr(best_at, best->word.size());
  if (written != best->word)
    return " (\"" + written + "\": keywords are lower case, \"" + std::string(best->word) + "\")";
  return " (\"" + written + "\" stands at character " + std::to_string(best_at + 1) +
         "; it counts only " + Allowed(*best) + ")";
}

/// The keywords that take a line wherever their word stands in it.
std::string Anywhere() {
  std::string words;
  for (const KeywordPlace& k : ConfigurationKeywords())
    if (k.last == 0) words += (words.empty() ? "\"" : ", \"") + std::string(k.word) + "\"";
  return words;
}

void Line(Console& c, std::string_view a, std::string_view b = {}) {
  c.Write(a);
  c.Write(b);
  c.LineEnd();
}

/// What binkd's configuration gave, by file (in the order they were first
/// named) and line; its own lines are never shown.
std::vector<BinkdNote> InFileOrder(const BinkdTaken& binkd) {
  std::vector<std::string> files;
  for (const BinkdNote& n : binkd.notes)
    if (std::find(files.begin(), files.end(), n.place.file) == files.end())
      files.push_back(n.place.file);
  std::vector<BinkdNote> notes = binkd.notes;
  auto rank = [&](const BinkdNote& n) {
    return std::pair(std::find(files.begin(), files.end(), n.place.file) - files.begin(),
                     n.place.line);
  };
  std::stable_sort(notes.begin(), notes.end(),
                   [&](const BinkdNote& a, const BinkdNote& b) { return rank(a) < rank(b); });
  return notes;
}

}  // namespace

int WriteConfigurationDump(Console& c, const std::string& path, const ConfigurationReading& reading,
                           const BinkdTaken& binkd, const UnconfiguredZoneAreas& unconfigured) {
  // The line that gave a keyword's value last: only that one counts.
  std::map<std::string, int> last_line;
  for (const LineReading& line : reading.lines)
    for (const KeywordReading& k : line.keywords)
      if (!k.adds_row) last_line[k.keyword] = line.number;

  int findings = 0;
  auto finding = [&](const std::string& text) {
    ++findings;
    Line(c, kFinding, text);
  };
  Line(c, path, ", as the run reads it:");
  for (const LineReading& line : reading.lines) {
    Line(c, RightAligned(line.number, 4) + "  ", line.text);
    if (line.comment || (line.keywords.empty() && IsEmptyLine(line.text))) continue;
    if (line.keywords.empty()) {
      finding("no keyword took this line" + WhyNotTaken(line.text));
      continue;
    }
    if (line.keywords.size() > 1) {
      std::string words;
      for (const KeywordReading& k : line.keywords)
        words += (words.empty() ? "" : ", ") + k.keyword;
      finding("taken by more than one keyword: " + words + " (" + Anywhere() +
              " take a line wherever they stand in it)");
    }
    for (const KeywordReading& k : line.keywords) {
      std::string values;
      for (const auto& [field, value] : k.values)
        values += (values.empty() ? "" : ", ") + field + " " + value;
      const auto last = last_line.find(k.keyword);
      const bool replaced = !k.adds_row && last != last_line.end() && last->second != line.number;
      if (replaced) values += " (line " + std::to_string(last->second) + " replaces it)";
      Line(c, std::string(kNote) + k.keyword + ": ", values);
      for (const std::string& m : k.misread) finding(k.keyword + ": " + m);
      if (replaced && !k.when_replaced.empty())
        finding(k.keyword + ": line " + std::to_string(last->second) +
                " replaces it: " + k.when_replaced);
      if (replaced) continue;
      if (k.keyword == "binkd_config") {
        for (const BinkdNote& n : InFileOrder(binkd)) {
          const std::string text =
              n.place.file + " line " + std::to_string(n.place.line) + ": " + n.text;
          if (n.finding)
            finding(text);
          else
            Line(c, kNote, text);
        }
        for (const BinkdFailure& f : binkd.config.failures)
          finding(f.refused.empty() ? "cannot read " + f.path + ": " + std::strerror(f.error)
                                    : "not using " + f.path + ": " + f.refused);
        for (const BinkdListFailure& f : binkd.outbound.failures)
          finding("cannot list " + f.dir + ": " + std::strerror(f.error));
        continue;
      }
      for (const auto& [role, p] : k.paths)
        if (std::optional<std::string> problem = PathProblem(role, p)) finding(*problem);
    }
  }
  // Zone directories beside the configured ones that no line covers.
  for (const UnconfiguredZoneArea& a : unconfigured.areas)
    finding("mail waits in " + a.path + ", which no zone area covers (zone " +
            std::to_string(a.zone) + ", " + std::to_string(a.items) +
            (a.items == 1 ? " item, " : " items, ") + std::to_string(a.bytes) +
            " bytes): add a zone area line for it");
  for (const auto& [dir, error] : unconfigured.unlisted)
    Line(c, kNote,
         "cannot list " + dir + ": " + std::strerror(error) +
             " (zone directories beside the zone areas there are not looked for)");
  const std::string lines =
      std::to_string(reading.lines.size()) + (reading.lines.size() == 1 ? " line, " : " lines, ");
  if (findings == 0)
    Line(c, lines, "nothing to note");
  else
    Line(c, lines, std::to_string(findings) + (findings == 1 ? " finding" : " findings"));
  return findings;
}

}  // namespace quorvel
