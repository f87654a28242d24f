// SPDX-License-Identifier: MIT
// Tone, waiting and the clock: each replaceable so that no test waits for
// real (tests/support/counting_timing.h).
#pragma once

#include <array>
#include <cstddef>

namespace quorvel {

struct Console;

/// The speaker and the passing of time.
struct Timing {
  virtual ~Timing() = default;
  /// Sounds a tone of `hz` for `ms` milliseconds, then silence.
  virtual void Tone(int hz, int ms) = 0;
  /// Waits `ms` milliseconds.
  virtual void Wait(int ms) = 0;
};

/// A local date and time, as the clock or a file's time stamp gives it.
struct LocalTime {
  int year = 0;
  int month = 0;  // 1..12
  int day = 0;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  long utc_offset_seconds = 0;
};

/// The local dates of many modification times that fall on few days, as a
/// walk over an outbound meets them, in the order of their names: a time
/// within one of the last days answered costs no conversion. A day is kept
/// only when one UTC offset holds for all of it, so a change to or from
/// summer time is always converted.
struct LocalDates {
  /// The local calendar date of `unix_seconds`; the time of day is 0.
  LocalTime DateOf(long long unix_seconds);

 private:
  struct Day {
    long long start = 0;  // [start, end) has the date `date`
    long long end = 0;
    LocalTime date{};
  };
  std::array<Day, 16> days_{};
  size_t last_ = 0;  // the day that answered last
  size_t next_ = 0;  // where the next day found is kept
};

struct Clock {
  virtual ~Clock() = default;
  virtual LocalTime Now() = 0;
};

/// Real time: the tone is the terminal bell when the console is a terminal,
/// then its duration passes in silence.
struct SystemTiming : Timing {
  explicit SystemTiming(Console& console) : console_(console) {}
  void Tone(int hz, int ms) override;
  void Wait(int ms) override;

 private:
  Console& console_;
};

struct SystemClock : Clock {
  LocalTime Now() override;
};

/// The Unix time of the local midnight that begins the given day.
long long LocalMidnight(int year, int month, int day);

/// The local date and time of a Unix time stamp.
LocalTime ToLocalTime(long long unix_seconds);

}  // namespace quorvel
