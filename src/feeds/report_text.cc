// SPDX-License-Identifier: MIT
#include "feeds/report_text.h"

#include "base/civil_date.h"
#include "base/right_aligned.h"
#include "text/cp437.h"
#include "text/screen_text.h"

namespace quorvel {

/// A path is given to the file system as its bytes, and Linux paths are
/// mostly UTF-8 already: those stand as they are. Other bytes are read as
/// code page 437, like the rest of the configuration, so the text stays
/// valid.
std::string PathText(std::string_view path) {
  return IsUtf8(path) ? std::string(path) : Cp437TextToUtf8(path);
}

long long UnixTimeOf(const LocalTime& t) {
  return DaysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second -
         t.utc_offset_seconds;
}

std::string IsoDate(const Date& d) {
  std::string text;
  AppendRightAligned(text, d.year, 4, '0');
  text += '-';
  AppendRightAligned(text, d.month, 2, '0');
  text += '-';
  AppendRightAligned(text, d.day, 2, '0');
  return text;
}

std::string UtcInstant(long long unix_seconds) {
  long long days = unix_seconds / 86400;
  long long seconds = unix_seconds % 86400;
  if (seconds < 0) {
    seconds += 86400;
    --days;
  }
  const CivilDate date = CivilFromDays(days);
  std::string text;
  text.reserve(20);
  AppendRightAligned(text, date.year, 4, '0');
  text += '-';
  AppendRightAligned(text, date.month, 2, '0');
  text += '-';
  AppendRightAligned(text, date.day, 2, '0');
  text += 'T';
  AppendRightAligned(text, seconds / 3600, 2, '0');
  text += ':';
  AppendRightAligned(text, seconds / 60 % 60, 2, '0');
  text += ':';
  AppendRightAligned(text, seconds % 60, 2, '0');
  text += 'Z';
  return text;
}

}  // namespace quorvel
