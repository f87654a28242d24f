// SPDX-License-Identifier: MIT
// The words after --check, read as the monitoring plugins read theirs:
// -w and -c for the thresholds, -h and -V for the usage and the version.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "config/settings.h"

namespace quorvel {

/// The check's one-line usage.
inline constexpr std::string_view kCheckUsage = "Usage: quorvel --check [-w DAYS] [-c DAYS]";

/// What the words after --check ask for.
struct CheckOptions {
  enum class Asks { kCheck, kUsage, kVersion, kNothingKnown };
  Asks asks = Asks::kCheck;
  std::optional<int64_t> warning_days;   // -w DAYS, for max_age
  std::optional<int64_t> critical_days;  // -c DAYS, for check_critical_days
  /// Why the words ask for nothing known, as the check's summary tells it.
  std::string why;
};

/// Reads `words` (those after --check) in order: -h or --help asks for the
/// usage, -V or --version for the version line, and any word that is none
/// of these, -w DAYS or -c DAYS (DAYS decimal digits) asks for nothing
/// known; the first such word decides.
CheckOptions ReadCheckOptions(std::span<const std::string> words);

/// `settings` with the thresholds of `options` in place of the
/// configuration's: -w replaces max_age, and without -c the critical days
/// are then twice it; -c replaces check_critical_days.
void ApplyCheckOptions(const CheckOptions& options, Settings* settings);

}  // namespace quorvel
