// SPDX-License-Identifier: MIT
#include "run/check_options.h"

#include "config/config_reader.h"

namespace quorvel {
namespace {

/// DAYS: decimal digits only; a number beyond the range counts as the
/// largest, as the configuration's limits do.
std::optional<int64_t> Days(const std::string& word) {
  if (word.empty() || word.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  return ReadLimit(word);
}

}  // namespace

CheckOptions ReadCheckOptions(std::span<const std::string> words) {
  CheckOptions options;
  auto nothing_known = [&](std::string why) {
    options.asks = CheckOptions::Asks::kNothingKnown;
    options.why = std::move(why);
    return options;
  };
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word == "-h" || word == "--help") {
      options.asks = CheckOptions::Asks::kUsage;
      return options;
    }
    if (word == "-V" || word == "--version") {
      options.asks = CheckOptions::Asks::kVersion;
      return options;
    }
    if (word == "-w" || word == "-c") {
      if (i + 1 == words.size()) return nothing_known(word + " needs a number of days");
      const std::optional<int64_t> days = Days(words[++i]);
      if (!days) return nothing_known(word + ": \"" + words[i] + "\" is no number of days");
      (word == "-w" ? options.warning_days : options.critical_days) = days;
      continue;
    }
    return nothing_known("unknown argument \"" + word + "\"");
  }
  return options;
}

void ApplyCheckOptions(const CheckOptions& options, Settings* settings) {
  if (options.warning_days) {
    settings->max_age = *options.warning_days;
    // Without -c the critical days follow -w, not the configuration.
    settings->check_critical_days = 0;
  }
  if (options.critical_days) settings->check_critical_days = *options.critical_days;
}

}  // namespace quorvel
