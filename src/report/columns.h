// SPDX-License-Identifier: MIT
// The fixed columns of the table: right-aligned numbers and texts filled or
// cut to their width.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "config/settings.h"

namespace quorvel {

/// The width of the name column of a row.
constexpr size_t kNameWidth = 31;

/// `value` in decimal with leading blanks up to `width`; a number with more
/// digits is written whole, so its line grows instead of losing digits.
std::string RightAligned(int64_t value, size_t width);

/// `text` with blanks appended, cut to exactly `width` characters.
std::string FitToWidth(std::string_view text, size_t width);

/// What the name column shows for an address that no source names. Without
/// a not_found line the configured text is empty; blanks keep the row's
/// columns in place and cover the pointlist status text.
std::string NotFoundColumn(const Settings& settings);

}  // namespace quorvel
