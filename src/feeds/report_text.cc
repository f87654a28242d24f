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

namespace {

/// "YYYY-MM-DD" of any year.
void AddCalendarDate(TextPiece& p, int64_t year, int64_t month, int64_t day) {
  p.RightAligned(year, 4, '0');
  p << '-';
  p.RightAligned(month, 2, '0');
  p << '-';
  p.RightAligned(day, 2, '0');
}

}  // namespace

void AddIsoDate(TextPiece& p, const Date& d) { AddCalendarDate(p, d.year, d.month, d.day); }

void AddUtcInstant(TextPiece& p, long long unix_seconds) {
  long long days = unix_seconds / 86400;
  long long seconds = unix_seconds % 86400;
  if (seconds < 0) {
    seconds += 86400;
    --days;
  }
  const CivilDate date = CivilFromDays(days);
  AddCalendarDate(p, date.year, date.month, date.day);
  p << 'T';
  p.RightAligned(seconds / 3600, 2, '0');
  p << ':';
  p.RightAligned(seconds / 60 % 60, 2, '0');
  p << ':';
  p.RightAligned(seconds % 60, 2, '0');
  p << 'Z';
}

std::string UtcInstant(long long unix_seconds) {
  TextPiece p;
  AddUtcInstant(p, unix_seconds);
  std::string text;
  p.AppendTo(text);
  return text;
}

}  // namespace quorvel
