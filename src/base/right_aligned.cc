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
  // The digits of any value fit in kWidestNumber: a wider column is
  // filled up to there first, and the rest goes in one piece.
  if (width > kWidestNumber) {
    out.append(width - kWidestNumber, fill);
    width = kWidestNumber;
  }
  char text[kWidestNumber];
  out.append(text, PutRightAligned(text, value, width, fill));
}

char* PutRightAligned(char* to, int64_t value, size_t width, char fill) {
  char digits[kWidestNumber];
  const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  const size_t length = static_cast<size_t>(end - digits);
  if (length < width) {
    std::memset(to, fill, width - length);
    to += width - length;
  }
  std::memcpy(to, digits, length);
  return to + length;
}

}  // namespace quorvel
