// SPDX-License-Identifier: MIT
// The fixed columns of the table: right-aligned numbers and texts filled or
// cut to their width.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/right_aligned.h"
#include "config/settings.h"
#include "report/table_words.h"

namespace quorvel {

/// `text` with blanks appended, cut to exactly `width` characters.
std::string FitToWidth(std::string_view text, size_t width);

/// What the name column shows for an address that no source names. Without
/// a not_found line the configured text is empty; blanks keep the row's
/// columns in place and cover the pointlist status text.
std::string NotFoundColumn(const Settings& settings);

}  // namespace quorvel
