// SPDX-License-Identifier: MIT
// quorvel.cfg: keyword lines, each keyword found by a plain search of the
// line and its value taken from fixed places after it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "config/settings.h"
#include "platform/text_file.h"

namespace quorvel {

struct Console;
struct Timing;

/// Removes leading and trailing blanks (character 32 only).
std::string TrimBlanks(std::string_view text);

/// Text to a signed 32-bit number: leading blanks, an optional sign, then
/// decimal digits or "$" and hexadecimal digits (a 32-bit pattern), and
/// nothing after them. Anything else gives 0.
int32_t TextToNumber(std::string_view text);

/// The same text as a signed 64-bit limit (max_size_node, max_size_nonode,
/// max_age): "$" and hexadecimal digits are a 64-bit pattern; a number
/// beyond the range counts as the largest value (the smallest when it is
/// negative). Anything else gives 0.
int64_t TextToLimit(std::string_view text);

/// What reading the configuration came to: 0 in both when every line was
/// read, else the errno of the open or of the read that failed.
struct ConfigurationResult {
  int open_error = 0;  // no line was read
  int read_error = 0;  // the lines before the failure were applied
  bool ok() const { return open_error == 0 && read_error == 0; }
};

/// Reads the configuration at `path` into `settings` (which should start as
/// Settings{}). Writes the "Loading ." progress text to `console` and waits
/// 1000 ms through `timing` after every nodelist line. When the file cannot
/// be opened `settings` is unchanged; when a read fails part way the lines
/// before it are applied and the rest of the file is not read.
ConfigurationResult ReadConfiguration(const std::string& path, Console& console, Timing& timing,
                                      Settings* settings);

/// Applies one configuration line (at most 255 characters) to `settings`.
/// Used by ReadConfiguration for every line that is not a comment.
void ApplyConfigurationLine(std::string_view line, Console& console, Timing& timing,
                            Settings* settings);

}  // namespace quorvel
