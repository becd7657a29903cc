#pragma once

// Dates and times as x: read from and written as ISO 8601 text, exactly, with integer day
// arithmetic on the proleptic Gregorian calendar and no C library time function, so that the
// result depends on neither the machine's time zone nor its locale. A time is a double, the
// seconds since 1970-01-01T00:00:00Z in POSIX time (every day 86400 seconds, no leap
// seconds).

#include <cstddef>
#include <cstdint>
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

// A date and time written in two fields, first and second, as one x: their texts joined by a
// space and read by parseTime (a date and its time of day, "2020-01-15" and "10:30"), or,
// when first is a year of four digits and second a quarter, Qn, qn or n alone with n a
// digit, the quarter's first day as YYYYQn reads it ("1974" and "Q1", or "1974" and "1").
Time parseJoinedTime(std::string_view first, std::string_view second);

// The forms of parseJoinedTime in one line, for messages.
inline constexpr std::string_view kJoinedTimeForms =
    "a date and its time of day, YYYY-MM-DD and HH:MM[:SS[.fraction]] (Z, +HH:MM or -HH:MM "
    "after, UTC when none), or a year and its quarter, YYYY and Qn or n";

// The forms above in one line, for messages.
inline constexpr std::string_view kTimeForms =
    "YYYY-MM-DD, YYYY-MM-DD HH:MM[:SS[.fraction]] (T or a space between; Z, +HH:MM or "
    "-HH:MM after, UTC when none), YYYY-MM or YYYYQn";

// A duration written with a unit, as "90s", "15min", "1.5h", "1d", "7d" or "2w": a number
// without a sign and one of s, min, h, d, w (a week, 7 days of 86400 s); the seconds it stands for,
// nearest to its exact value, or nothing when the text is not of that form or the duration is not
// greater than zero.
std::optional<double> parseDuration(std::string_view text);

// A step by the calendar, as "1mo", "3mo", "1q" or "1y": a whole number from 1 without a
// sign and one of mo (months), q (quarters, 3 months) or y (years, 12 months); the months it
// stands for, or nothing when the text is not of that form (or the months exceed 120000,
// 10000 years).
std::optional<std::int64_t> parseCalendarStep(std::string_view text);

// The time months calendar months after seconds (months may be negative): the same time of
// day (UTC) on the same day of the month, or on the month's last day when it is shorter
// (2020-01-31 and one month is 2020-02-29; 2020-02-29 and 12 months is 2021-02-28), as
// dateutil's relativedelta(months=k) and pandas' DateOffset(months=k) step. The result is the
// double nearest to seconds plus the whole days between the two dates (times 86400): a time
// of day with a fraction keeps it as far as the double can. For |seconds| below 2^53.
double addMonths(double seconds, std::int64_t months);

// The calendar months from the month of from to the month of to (its year times 12 plus its
// month, less from's): 0 within one month, negative when to is in an earlier one. For
// |seconds| below 2^53.
std::int64_t monthsBetween(double from, double to);

// A date and time in the form of a pattern, as strptime writes its forms: each field below
// reads its part of the text, each other character of the pattern stands for itself, and the
// whole text must be read.
//
//     %Y  the year, four digits (0000 to 9999)
//     %y  the year in its century, one or two digits: 69 to 99 are 1969 to 1999, 00 to 68
//         are 2000 to 2068 (POSIX's and Python's rule)
//     %m  the month, one or two digits (1 to 12)
//     %b  the month's English name, in full or its first three letters, in any case
//         (Jan, january, SEPT is not one: Sep or September)
//     %d  the day of the month, one or two digits
//     %j  the day of the year, one to three digits (1 to 365, or 366 in a leap year)
//     %H  %M  %S  the hour (0 to 23), minute and second (0 to 59), one or two digits
//     %%  a percent sign
//
// A field of one or two digits takes two when two digits follow, one otherwise: in
// "%Y%m%d", "19580329" is 1958-03-29. The fields a pattern lacks are the smallest (month 1,
// day 1, 00:00:00); the time is UTC. checkTimePattern says what a pattern must hold. The
// status says why not, when not: notATime where the text does not have the pattern's form,
// else the first field, in the order month, day (of the month or of the year), hour, minute,
// second, whose value does not exist.
Time parseTimeOfPattern(std::string_view text, std::string_view pattern);

// Why a pattern cannot be read as above, or an empty text when it can: a % before another
// letter, a field given twice, no year, %j with a month or a day of the month, a day of the
// month without a month. For --time-format's refusal.
std::string checkTimePattern(std::string_view pattern);

// Why text is not a time of pattern (checked), in words for a refusal: "February 2003 has
// 28 days", "at character 3, '/' is expected", "'Jam' is not a month's name". Only for a
// text that parseTimeOfPattern refuses.
std::string whyNotOfPattern(std::string_view text, std::string_view pattern);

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
