// SPDX-License-Identifier: MIT
#include "base/civil_date.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

TEST(CivilDateTest, DaysOfKnownDates) {
  const struct {
    int64_t year, month, day, days;
  } cases[] = {
      {1970, 1, 1, 0},       {1969, 12, 31, -1},      {1970, 3, 1, 59},    {2000, 2, 29, 11016},
      {2000, 3, 1, 11017},   {1900, 3, 1, -25508},    {2024, 3, 9, 19791}, {2038, 1, 19, 24855},
      {1600, 1, 1, -135140}, {9999, 12, 31, 2932896},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DaysFromCivil(c.year, c.month, c.day), c.days)
        << c.year << "-" << c.month << "-" << c.day;
}

TEST(CivilDateTest, EveryDayIsOneAfterTheDayBefore) {
  // Walks the days from 1599 to 2401 by the calendar's own rules: each
  // date, month and year end included, is one day after the one before,
  // and that day number gives the date back.
  auto days_in = [](int64_t year, int64_t month) -> int64_t {
    static const int64_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
  };
  int64_t expected = DaysFromCivil(1599, 1, 1);
  for (int64_t year = 1599; year <= 2401; ++year)
    for (int64_t month = 1; month <= 12; ++month)
      for (int64_t day = 1; day <= days_in(year, month); ++day) {
        ASSERT_EQ(DaysFromCivil(year, month, day), expected) << year << "-" << month << "-" << day;
        const CivilDate back = CivilFromDays(expected);
        ASSERT_EQ(back.year * 10000 + back.month * 100 + back.day, year * 10000 + month * 100 + day)
            << expected;
        ++expected;
      }
}

// Dates come from time stamps that whoever writes the outbound sets, and
// their years may lie beyond the 32767 that std::chrono::year holds: the
// 400-year cycle goes on there, and back from the day numbers.
TEST(CivilDateTest, YearsBeyondWhatChronoHolds) {
  const struct { int64_t year, cycles; } cases[] = {{40000, 95}, {2000000, 4995}, {-40000, -105}};
  for (const auto& c : cases) {
    const int64_t days = DaysFromCivil(2000, 2, 29) + c.cycles * 146097;
    EXPECT_EQ(DaysFromCivil(c.year, 2, 29), days) << c.year;
    const CivilDate back = CivilFromDays(days);
    EXPECT_EQ(back.year * 10000 + back.month * 100 + back.day, c.year * 10000 + 229) << c.year;
  }
}

}  // namespace
}  // namespace quorvel
