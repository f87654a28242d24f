// SPDX-License-Identifier: MIT
// The texts that the machine-read outputs share: UTF-8 of a path or of a
// text from a file, calendar dates and instants as RFC 3339 writes them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "feeds/text_piece.h"
#include "outbound/entry.h"
#include "platform/timing.h"

namespace quorvel {

/// A path or a text from a file as UTF-8: one that is valid UTF-8 already
/// stands as it is, any other is read as code page 437.
std::string PathText(std::string_view path);

/// The Unix time of a local time that carries its offset from UTC.
long long UnixTimeOf(const LocalTime& time);

/// "2026-12-06" (RFC 3339 full-date), added to `p`.
void AddIsoDate(TextPiece& p, const Date& date);

/// "2026-12-06T13:03:09Z": the instant in UTC, as jq's fromdateiso8601
/// reads it, added to `p`.
void AddUtcInstant(TextPiece& p, long long unix_seconds);
/// The same as a string.
std::string UtcInstant(long long unix_seconds);

}  // namespace quorvel
