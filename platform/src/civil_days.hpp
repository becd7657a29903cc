#pragma once

// Days and dates on the proleptic Gregorian calendar, in integers only: the one home of the
// calendar's arithmetic, for reading and writing times and for stepping by months.

#include <array>
#include <cstddef>
#include <cstdint>

namespace spline::platform::detail {

inline bool isLeapYear(std::int64_t year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

inline int daysInMonth(std::int64_t year, int month) {
  constexpr std::array<int, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeapYear(year) ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

// The days from 1970-01-01 to the date, on the proleptic Gregorian calendar. The year is
// counted from March, so that a leap day is the last day of its year; a cycle of 400 years
// (an era) has 146097 days, and 719468 days run from 0000-03-01 to 1970-01-01.
inline std::int64_t daysFromCivil(std::int64_t year, int month, int day) {
  const std::int64_t y = month <= 2 ? year - 1 : year;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yearOfEra = y - era * 400;                         // 0 to 399
  const std::int64_t shiftedMonth = month > 2 ? month - 3 : month + 9;  // 0 for March
  const std::int64_t dayOfYear = (153 * shiftedMonth + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

struct Civil {
  std::int64_t year = 1970;
  int month = 1;
  int day = 1;
};

// The date of a day counted from 1970-01-01: daysFromCivil undone. From z, the days since
// 0000-03-01, the era (400 years, 146097 days) and the day of the era d; the year of the era
// is (d - d/1460 + d/36524 - d/146096) / 365, each quotient taking off the leap days that a
// fourth year, a century and an era's last day add before d; then the day of the year from
// March, and its month m (from 0 for March) by the inverse of the (153 m + 2) / 5 days that
// come before it (31, 30, 31, 30, 31 days repeating from March).
inline Civil civilFromDays(std::int64_t days) {
  const std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t dayOfEra = z - era * 146097;  // 0 to 146096
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;  // 0 for March
  Civil civil;
  civil.day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
  civil.month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
  civil.year = yearOfEra + era * 400 + (civil.month <= 2 ? 1 : 0);
  return civil;
}

}  // namespace spline::platform::detail
