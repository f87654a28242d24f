// SPDX-License-Identifier: MIT
#include "platform/timing.h"

#include <time.h>

#include <cerrno>
#include <limits>

#include "platform/console.h"

namespace quorvel {

// Rings the bell, sleeps, and converts between Unix time and local calendar time by the C
// library's zone rules. Tone hands its duration to Wait, which flushes pending output before it
// sleeps. DateOf and Now both build on ToLocalTime, and DateOf keeps its last day to spare
// conversions.
void SystemTiming::Tone(int /*hz*/, int ms) {
  if (console_.IsTerminal()) {
    console_.Bell();
    // Wait returns before its own flush when `ms` is 0 or less, so the bell is pushed out here.
    console_.Flush();
  }
  Wait(ms);
}

void SystemTiming::Wait(int ms) {
  if (ms <= 0) return;
  // Every line that has ended is out before the wait, also through a pipe,
  // whose console shows nothing early itself.
  console_.WriteOutLines();
  timespec t{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
  while (nanosleep(&t, &t) == -1 && errno == EINTR) {
  }
}

long long LocalMidnight(int year, int month, int day) {
  tm parts{};
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_isdst = -1;  // whichever offset holds at that moment
  return static_cast<long long>(mktime(&parts));
}

LocalTime ToLocalTime(long long unix_seconds) {
  time_t t = static_cast<time_t>(unix_seconds);
  tm parts{};
  localtime_r(&t, &parts);
  LocalTime lt;
  lt.year = parts.tm_year + 1900;
  lt.month = parts.tm_mon + 1;
  lt.day = parts.tm_mday;
  lt.hour = parts.tm_hour;
  lt.minute = parts.tm_min;
  lt.second = parts.tm_sec;
  lt.utc_offset_seconds = parts.tm_gmtoff;
  return lt;
}

LocalTime LocalDates::DateOf(long long unix_seconds) {
  auto holds = [unix_seconds](const Day& d) {
    return unix_seconds >= d.start && unix_seconds < d.end;
  };
  if (holds(days_[last_])) return days_[last_].date;
  for (size_t i = 0; i < days_.size(); ++i)
    if (holds(days_[i])) {
      last_ = i;
      return days_[i].date;
    }
  const LocalTime t = ToLocalTime(unix_seconds);
  const LocalTime date{t.year, t.month, t.day, 0, 0, 0, t.utc_offset_seconds};
  const long long start = unix_seconds - (t.hour * 3600LL + t.minute * 60LL + t.second);
  // A day whose end lies beyond the range of the seconds is not kept.
  if (start > std::numeric_limits<long long>::max() - 86400) return date;
  const LocalTime first = ToLocalTime(start);
  const LocalTime last = ToLocalTime(start + 86399);
  if (first.utc_offset_seconds == t.utc_offset_seconds &&
      last.utc_offset_seconds == t.utc_offset_seconds && first.day == t.day && last.day == t.day) {
    days_[next_] = {start, start + 86400, date};
    last_ = next_;
    next_ = (next_ + 1) % days_.size();
  }
  return date;
}

LocalTime SystemClock::Now() { return ToLocalTime(static_cast<long long>(time(nullptr))); }

}  // namespace quorvel
