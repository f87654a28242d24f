// SPDX-License-Identifier: MIT
#include "run/check_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvel {
namespace {

std::string Describe(const CheckOptions& o) {
  const char* asks[] = {"check", "usage", "version", "nothing known"};
  std::string d = asks[static_cast<int>(o.asks)];
  if (o.warning_days) d += " w=" + std::to_string(*o.warning_days);
  if (o.critical_days) d += " c=" + std::to_string(*o.critical_days);
  if (!o.why.empty()) d += ": " + o.why;
  return d;
}

TEST(CheckOptions, WordsAsThePluginsReadThem) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{}, "check"},
      {{"-w", "14"}, "check w=14"},
      {{"-c", "30"}, "check c=30"},
      {{"-w", "7", "-c", "10"}, "check w=7 c=10"},
      {{"-w", "7", "-w", "8"}, "check w=8"},
      {{"-w", "0"}, "check w=0"},
      {{"-w", "99999999999999999999"}, "check w=9223372036854775807"},
      {{"-h"}, "usage"},
      {{"--help"}, "usage"},
      {{"-w", "3", "-h"}, "usage w=3"},
      {{"-V"}, "version"},
      {{"--version"}, "version"},
      {{"-m"}, "nothing known: unknown argument \"-m\""},
      {{"-x", "-h"}, "nothing known: unknown argument \"-x\""},
      {{"-w"}, "nothing known: -w needs a number of days"},
      {{"-c", "ten"}, "nothing known: -c: \"ten\" is no number of days"},
      {{"-w", "-3"}, "nothing known: -w: \"-3\" is no number of days"},
      {{"-w", " 3"}, "nothing known: -w: \" 3\" is no number of days"},
      {{"-w14"}, "nothing known: unknown argument \"-w14\""},
  };
  for (const auto& [words, expected] : cases) {
    std::string joined;
    for (const std::string& w : words) joined += "[" + w + "]";
    EXPECT_EQ(Describe(ReadCheckOptions(words)), expected) << joined;
  }
}

TEST(CheckOptions, ThresholdsReplaceTheConfigurations) {
  Settings configured;
  configured.max_age = 14;
  configured.check_critical_days = 20;
  struct Case {
    std::vector<std::string> words;
    int64_t max_age, critical;
  };
  const std::vector<Case> cases = {
      {{}, 14, 20},
      {{"-w", "5"}, 5, 0},  // 0: twice max_age
      {{"-c", "9"}, 14, 9},
      {{"-w", "5", "-c", "6"}, 5, 6},
      {{"-c", "6", "-w", "5"}, 5, 6},
  };
  for (const Case& c : cases) {
    Settings s = configured;
    ApplyCheckOptions(ReadCheckOptions(c.words), &s);
    EXPECT_EQ(s.max_age, c.max_age) << c.words.size();
    EXPECT_EQ(s.check_critical_days, c.critical) << c.words.size();
  }
}

}  // namespace
}  // namespace quorvel
