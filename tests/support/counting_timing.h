// SPDX-License-Identifier: MIT
// Time that passes only on paper, for tests: no test waits or reads the
// real clock.
#pragma once

#include "platform/timing.h"

namespace quorvel {

/// For tests: records the tones and adds up the waits, without waiting.
struct CountingTiming : Timing {
  void Tone(int hz, int ms) override {
    ++tones;
    last_tone_hz = hz;
    waited_ms += ms;
  }
  void Wait(int ms) override {
    ++waits;
    waited_ms += ms;
  }
  int tones = 0;
  int last_tone_hz = 0;
  int waits = 0;
  long waited_ms = 0;
};

/// For tests: always the same time.
struct FixedClock : Clock {
  explicit FixedClock(LocalTime t) : time(t) {}
  LocalTime Now() override { return time; }
  LocalTime time;
};

}  // namespace quorvel
