// SPDX-License-Identifier: MIT
#include "view/redraw_pacing.h"

#include <algorithm>

namespace quorvel {

void RedrawPacing::Changed(int64_t now) {
  if (!pending_) first_change_ = now;
  pending_ = true;
  last_change_ = now;
}

void RedrawPacing::Drawn(int64_t now) {
  pending_ = false;
  drawn_ = now;
}

int64_t RedrawPacing::DueAt() const {
  int64_t at = -1;
  if (pending_) {
    at = std::min(last_change_ + kQuietMs, first_change_ + kLongestDelayMs);
    at = std::max(at, drawn_ + kLeastGapMs);
  }
  if (polling) at = at < 0 ? drawn_ + kPollMs : std::min(at, drawn_ + kPollMs);
  return at;
}

bool RedrawPacing::Due(int64_t now) const {
  const int64_t at = DueAt();
  return at >= 0 && now >= at;
}

int64_t RedrawPacing::SleepMs(int64_t now) const {
  const int64_t at = DueAt();
  if (at < 0) return -1;
  return std::max<int64_t>(0, at - now);
}

}  // namespace quorvel
