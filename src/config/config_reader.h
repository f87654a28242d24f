// SPDX-License-Identifier: MIT
// quorvel.cfg: keyword lines, each keyword found by a plain search of the
// line and its value taken from fixed places after it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/settings.h"
#include "platform/line_reader.h"

namespace quorvel {

struct Console;
struct Timing;

/// Removes leading and trailing blanks (character 32 only).
std::string TrimBlanks(std::string_view text);
/// The same, as a part of `text`.
std::string_view BlanksTrimmed(std::string_view text);

/// A keyword and the last 1-based position at which its first occurrence
/// in a line may start for it to take the line (0: anywhere).
struct KeywordPlace {
  std::string_view word;
  size_t last;
};

/// Every keyword in the order the reader tries them on a line.
std::span<const KeywordPlace> ConfigurationKeywords();

/// What a path of the configuration names, so that --dump-config can tell
/// whether it is there.
enum class PathRole {
  kDirectory,     // a zone area's directory
  kFile,          // a list the run reads
  kFileToWrite,   // an output, replaced whole or rewritten in place: its directory must exist
  kFileToAppend,  // the log: its directory must exist
};

/// How one keyword took a line: the values it gave, as the run uses them
/// (texts in double quotes), and what it took as 0, as empty or otherwise
/// not as written although the line held text for it.
struct KeywordReading {
  std::string keyword;
  std::vector<std::pair<std::string, std::string>> values;  // field, value
  std::vector<std::string> misread;
  std::vector<std::pair<PathRole, std::string>> paths;
  /// Whether the keyword adds a row (a name, a zone area, a pointlist);
  /// the others replace what an earlier line gave.
  bool adds_row = false;
  /// What it costs when a later line replaces this one, for a value whose
  /// replacement is a finding (a plain nodelist); empty for the others.
  std::string when_replaced;
  /// Whether its notes are kept (a dump): a run keeps none, so none is
  /// put together for it.
  bool kept = true;
};

/// One line of the configuration as the reader took it.
struct LineReading {
  int number = 0;                        // from 1
  std::string text;                      // as read: its first 255 characters
  bool comment = false;                  // ";" in its first or second character
  std::vector<KeywordReading> keywords;  // in the order they took it
  bool kept = true;                      // false: a run's, of which nothing is kept
};

/// Every line of a configuration file, for --dump-config.
struct ConfigurationReading {
  std::vector<LineReading> lines;
};

/// Text to a signed 32-bit number: leading blanks, an optional sign, then
/// decimal digits or "$" and hexadecimal digits (a 32-bit pattern), and
/// nothing after them. Anything else gives 0.
int32_t TextToNumber(std::string_view text);

/// The same reading, with nothing where TextToNumber gives 0 because it
/// could not read the text.
std::optional<int32_t> ReadNumber(std::string_view text);

/// The same text as a signed 64-bit limit (max_size_node, max_size_nonode,
/// max_age): "$" and hexadecimal digits are a 64-bit pattern; a number
/// beyond the range counts as the largest value (the smallest when it is
/// negative). Anything else gives 0.
int64_t TextToLimit(std::string_view text);

/// The same reading, with nothing where TextToLimit gives 0 because it
/// could not read the text.
std::optional<int64_t> ReadLimit(std::string_view text);

/// What reading the configuration came to: 0 in both when every line was
/// read, else the errno of the open or of the read that failed.
struct ConfigurationResult {
  int open_error = 0;  // no line was read
  int read_error = 0;  // the lines before the failure were applied
  /// Why a run by root does not use the file ("owned by ftn, not root"):
  /// no line was read.
  std::string refused;
  bool ok() const { return open_error == 0 && read_error == 0 && refused.empty(); }
};

/// Reads the configuration at `path` into `settings` (which should start as
/// Settings{}). Writes the "Loading ." progress text to `console` and waits
/// 1000 ms through `timing` after every nodelist line. When the file cannot
/// be opened `settings` is unchanged; when a read fails part way the lines
/// before it are applied and the rest of the file is not read. Started as
/// root, the program reads only a file that root owns and that neither
/// group nor others may write (another user could lead the run anywhere):
/// any other is refused, unread. With
/// `reading`, every line read is also noted there as the reader took it.
ConfigurationResult ReadConfiguration(const std::string& path, Console& console, Timing& timing,
                                      Settings* settings, ConfigurationReading* reading = nullptr);

/// Applies one configuration line (at most 255 characters) to `settings`.
/// Used by ReadConfiguration for every line that is not a comment. With
/// `noted`, the keywords that take the line are noted there.
void ApplyConfigurationLine(std::string_view line, Console& console, Timing& timing,
                            Settings* settings, LineReading* noted = nullptr);

}  // namespace quorvel
