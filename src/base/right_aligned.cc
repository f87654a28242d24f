// SPDX-License-Identifier: MIT
#include "base/right_aligned.h"

namespace quorvel {

std::string RightAligned(std::string_view text, size_t width, char fill) {
  std::string aligned;
  if (text.size() < width) aligned.assign(width - text.size(), fill);
  aligned += text;
  return aligned;
}

std::string RightAligned(int64_t value, size_t width, char fill) {
  return RightAligned(std::to_string(value), width, fill);
}

}  // namespace quorvel
