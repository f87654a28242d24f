// SPDX-License-Identifier: MIT
#include "base/right_aligned.h"

#include <charconv>
#include <cstring>

namespace quorvel {

std::string RightAligned(std::string_view text, size_t width, char fill) {
  std::string aligned;
  if (text.size() < width) aligned.assign(width - text.size(), fill);
  aligned += text;
  return aligned;
}

std::string RightAligned(int64_t value, size_t width, char fill) {
  std::string aligned;
  AppendRightAligned(aligned, value, width, fill);
  return aligned;
}

void AppendRightAligned(std::string& out, int64_t value, size_t width, char fill) {
  // The usual columns are narrow: filled and written in one piece, so the
  // string is appended to once.
  char aligned[40];
  char* digits = aligned + 16;
  const std::to_chars_result r = std::to_chars(digits, aligned + sizeof aligned, value);
  const size_t length = static_cast<size_t>(r.ptr - digits);
  if (length >= width) {
    out.append(digits, length);
  } else if (width - length <= 16) {
    std::memset(digits - (width - length), fill, width - length);
    out.append(digits - (width - length), width);
  } else {
    out.append(width - length, fill);
    out.append(digits, length);
  }
}

}  // namespace quorvel
