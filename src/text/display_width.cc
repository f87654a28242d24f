// SPDX-License-Identifier: MIT
#include "text/display_width.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace quorvel {
namespace {

struct WidthRange {
  uint32_t first;
  uint32_t last;
  int columns;
};

constexpr WidthRange kRanges[] = {
#include "text/display_width_ranges.inc"
};

}  // namespace

int DisplayWidth(char32_t c) {
  // Most text on the screen is ASCII and Latin, before the first range.
  if (c < kRanges[0].first) return 1;
  const auto* after = std::upper_bound(std::begin(kRanges), std::end(kRanges), c,
                                       [](char32_t v, const WidthRange& r) { return v < r.first; });
  const WidthRange& range = *(after - 1);
  return c <= range.last ? range.columns : 1;
}

size_t DisplayColumns(std::u32string_view characters) {
  size_t columns = 0;
  for (char32_t c : characters) columns += static_cast<size_t>(DisplayWidth(c));
  return columns;
}

}  // namespace quorvel
