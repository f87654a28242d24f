// SPDX-License-Identifier: MIT
// Calendar arithmetic without the C library and its time zone: days
// between dates, for the age of an item and the times of the reports.
// std::chrono's calendar does the same within the years -32767 to 32767
// only; a time stamp that the outbound's writer sets may lie beyond.
#pragma once

#include <cstdint>

namespace quorvel {

/// Days since 1970-01-01 of a date of the proleptic Gregorian calendar
/// (month 1..12), negative before it: the distance of two dates is a plain
/// subtraction across months, years and leap days.
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day);

struct CivilDate {
  int64_t year = 0;
  int64_t month = 0;  // 1..12
  int64_t day = 0;    // 1..31
};

/// The date `days` days after 1970-01-01: the inverse of DaysFromCivil.
CivilDate CivilFromDays(int64_t days);

}  // namespace quorvel
