// SPDX-License-Identifier: MIT
// When a view that follows changes draws again: not for every change, and
// not while changes come thick and fast.
#pragma once

#include <cstdint>

namespace quorvel {

/// Times are milliseconds of a steady clock.
struct RedrawPacing {
  /// At most one drawing a second.
  static constexpr int64_t kLeastGapMs = 1000;
  /// A change is drawn once this long passes without another one...
  static constexpr int64_t kQuietMs = 250;
  /// ...or, while changes keep coming, once the first one not yet drawn is
  /// this old, so that a busy outbound still shows.
  static constexpr int64_t kLongestDelayMs = 5000;
  /// Without a word of every change (the watch limit): a drawing this often.
  static constexpr int64_t kPollMs = 10000;

  /// Something changed at `now`.
  void Changed(int64_t now);
  /// The view was drawn at `now`.
  void Drawn(int64_t now);
  /// Whether a drawing is due at `now`.
  bool Due(int64_t now) const;
  /// How long to sleep from `now` until a drawing is due; -1 when none
  /// will be until something changes.
  int64_t SleepMs(int64_t now) const;

  /// Changes may go untold: draw every kPollMs as well.
  bool polling = false;

 private:
  /// When the next drawing is due; -1 for none.
  int64_t DueAt() const;
  bool pending_ = false;
  int64_t first_change_ = 0;
  int64_t last_change_ = 0;
  int64_t drawn_ = 0;
};

}  // namespace quorvel
