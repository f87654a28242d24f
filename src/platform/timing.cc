// SPDX-License-Identifier: MIT
#include "platform/timing.h"

#include <time.h>

#include <cerrno>

#include "platform/console.h"

namespace quorvel {

void SystemTiming::Tone(int /*hz*/, int ms) {
  if (console_.IsTerminal()) {
    console_.Bell();
    console_.Flush();
  }
  Wait(ms);
}

void SystemTiming::Wait(int ms) {
  if (ms <= 0) return;
  console_.Flush();
  timespec t{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
  while (nanosleep(&t, &t) == -1 && errno == EINTR) {
  }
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

LocalTime SystemClock::Now() { return ToLocalTime(static_cast<long long>(time(nullptr))); }

}  // namespace quorvel
