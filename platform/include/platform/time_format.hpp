#pragma once

// Dates and times as x: read from and written as ISO 8601 text, exactly, with integer day
// arithmetic on the proleptic Gregorian calendar and no C library time function, so that the
// result depends on neither the machine's time zone nor its locale. A time is a double, the
// seconds since 1970-01-01T00:00:00Z in POSIX time (every day 86400 seconds, no leap
// seconds).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace spline::platform {

// Why a text is not a time, when it is not.
enum class TimeStatus {
  ok,
  notATime,  // none of the forms below
  yearOnly,  // YYYY alone: that is a number, not a date
  month,     // a month that is not 01 to 12
  day,       // a day that its month does not have
  hour,      // an hour that is not 00 to 23
  minute,    // a minute that is not 00 to 59
  second,    // a second that is not 00 to 59 (60, a leap second, is not in POSIX time)
  offset,    // a zone offset whose hours are not 00 to 23 or whose minutes are not 00 to 59
  quarter,   // a quarter that is not 1 to 4
};

struct Time {
  TimeStatus status = TimeStatus::notATime;
  double seconds = 0.0;  // set only when status is ok
};

// The forms read, with YYYY four digits from 0000 to 9999 and every other field two digits:
//
//     YYYY-MM-DD                           the day's start
//     YYYY-MM-DD?HH:MM[:SS[.fraction]][Z|±HH:MM|±HHMM]
//                                          ? is T, t or one space; no zone means UTC
//     YYYY-MM                              the month's first day
//     YYYYQn                               the quarter's first day, n from 1 to 4
//
// The seconds are the double nearest to the exact value of the text (the fraction may have
// any number of digits).
Time parseTime(std::string_view text);

// The forms above in one line, for messages.
inline constexpr std::string_view kTimeForms =
    "YYYY-MM-DD, YYYY-MM-DD HH:MM[:SS[.fraction]] (T or a space between; Z, +HH:MM or "
    "-HH:MM after, UTC when none), YYYY-MM or YYYYQn";

// A duration written with a unit, as "90s", "15min", "1.5h", "1d" or "7d": a number without
// a sign and one of s, min, h, d; the seconds it stands for, nearest to its exact value, or
// nothing when the text is not of that form or the duration is not greater than zero.
std::optional<double> parseDuration(std::string_view text);

// The most characters formatTime writes.
inline constexpr std::size_t kMaxTimeChars = 64;
// The most fraction digits formatTime writes.
inline constexpr int kMaxFractionDigits = 24;

// Writes seconds as an ISO 8601 UTC date-time, "2020-01-15T10:30:00Z", with the fewest
// fraction digits (none when the time is a whole second) that parseTime reads back as the
// same double: for every time of the years 0000 to 9999 but those nearer zero than 1e-7,
// whose fraction is rounded to kMaxFractionDigits digits. Years beyond are written with a
// sign and as many digits as they need (+10000-01-01T00:00:00Z), which parseTime does not
// read; from 2^53 on, or for a value that is not finite, the number is written as
// formatExact writes it. Returns the end of the text; out has room for kMaxTimeChars
// characters.
char* formatTime(char* out, double seconds);

// The text formatTime writes, as a string: for messages and tests.
std::string timeText(double seconds);

}  // namespace spline::platform
