#include "platform/time_format.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "platform/number_format.hpp"
#include "same_bits.hpp"

namespace {

using spline::platform::addMonths;
using spline::platform::checkTimePattern;
using spline::platform::formatTime;
using spline::platform::monthsBetween;
using spline::platform::parseCalendarStep;
using spline::platform::parseDuration;
using spline::platform::parseJoinedTime;
using spline::platform::parseTime;
using spline::platform::parseTimeOfPattern;
using spline::platform::TimeStatus;
using spline::platform::timeText;
using spline::platform::whyNotOfPattern;

struct ReadTime {
  std::string_view text;
  double seconds;
};

// The seconds of each text, from Python: the days by datetime.toordinal() less that of
// 1970-01-01, times 86400, plus the time of day less the zone's offset, plus the fraction as
// a fractions.Fraction, then float() of the exact sum (the nearest double), written with
// float.hex(). The exact sums are in the comments.
constexpr std::array<ReadTime, 21> kReadTimes{{
    {"1970-01-01", 0x0.0p+0},
    {"2020-01-15T10:30:00Z", 0x1.787ba6a000000p+30},  // 1579084200
    {"2020-01-15 10:30", 0x1.787ba6a000000p+30},      // a space, no seconds, no zone: UTC
    {"2020-01-15t10:30z", 0x1.787ba6a000000p+30},
    {"2000-02-29", 0x1.c5d8600000000p+29},             // 951782400: 2000 is a leap year
    {"2100-02-28T23:59:59", 0x1.e9a83efe00000p+31},    // 4107542399: 2100 is not
    {"2100-03-01", 0x1.e9a83f0000000p+31},             // 4107542400, a second later
    {"1969-12-31T23:59:59.5", -0x1.0000000000000p-1},  // -1/2
    {"1900-01-01", -0x1.0754fd0000000p+31},            // -2208988800
    // By hand: 719528 days from 0000-01-01 to 1970-01-01 (719468 from 0000-03-01, and 60
    // in January and February of the leap year 0), times 86400.
    {"0000-01-01", -62167219200.0},
    {"9999-12-31T23:59:59Z", 0x1.d7ffa20bf8000p+37},            // 253402300799
    {"2020-01-15T10:30:00-05:00", 0x1.787cbfe000000p+30},       // 1579102200
    {"2020-01-15T10:30:00+05:30", 0x1.787a714000000p+30},       // 1579064400
    {"2020-01-15T10:30:00+0530", 0x1.787a714000000p+30},        // the same, without its colon
    {"2020-01-15T10:30:00.123456789Z", 0x1.787ba6a07e6b7p+30},  // 1579084200123456789/10^9
    {"1969-07-20T20:17:40.1-04:00", -0x1.b063b7ccccccdp+23},    // -141685399/10
    // -(315619199999999999999999999999/10^21): a fraction far below the double's last bit.
    {"1960-01-01T00:00:00.000000000000000000001", -0x1.2cff780000000p+28},
    {"2019-07", 0x1.7465340000000p+30},                       // 1561939200, 2019-07-01
    {"1974Q1", 0x1.e187e00000000p+26},                        // 126230400, 1974-01-01
    {"1974Q4", 0x1.1dc1200000000p+27},                        // 149817600, 1974-10-01
    {"2024-02-29T12:00:00.75+14:00", 0x1.977eb38300000p+30},  // 6836630403/4
}};

TEST(TimeFormat, ReadsEachFormExactly) {
  for (const ReadTime& c : kReadTimes) {
    SCOPED_TRACE(std::string(c.text));
    const spline::platform::Time time = parseTime(c.text);
    ASSERT_EQ(time.status, TimeStatus::ok);
    EXPECT_TRUE(sameBits(time.seconds, c.seconds)) << std::hexfloat << time.seconds;
  }
}

struct RefusedTime {
  std::string_view text;
  TimeStatus status;
};

constexpr std::array<RefusedTime, 25> kRefusedTimes{{
    {"2020", TimeStatus::yearOnly},
    {"2100-02-29", TimeStatus::day},
    {"2021-02-29", TimeStatus::day},
    {"2020-04-31", TimeStatus::day},
    {"2020-01-00", TimeStatus::day},
    {"2020-13-01", TimeStatus::month},
    {"2020-00", TimeStatus::month},
    {"2020-01-15T24:00", TimeStatus::hour},
    {"2020-01-15T10:60", TimeStatus::minute},
    {"2020-01-15T23:59:60Z", TimeStatus::second},
    {"2020-01-15T10:30+24:00", TimeStatus::offset},
    {"2020-01-15T10:30-05:60", TimeStatus::offset},
    {"1974Q0", TimeStatus::quarter},
    {"1974Q5", TimeStatus::quarter},
    {"", TimeStatus::notATime},
    {"15/01/2020", TimeStatus::notATime},
    {"2020-1-15", TimeStatus::notATime},
    {"20200115", TimeStatus::notATime},
    {"2020-01-15T10", TimeStatus::notATime},
    {"2020-01-15T10:30:", TimeStatus::notATime},
    {"2020-01-15T10:30:00.", TimeStatus::notATime},
    {"2020-01-15 10:30 Z", TimeStatus::notATime},
    {"2020-01-15T10:30+05", TimeStatus::notATime},
    {"2020-01-15x", TimeStatus::notATime},
    {"1.5e9", TimeStatus::notATime},
}};

TEST(TimeFormat, RefusesOtherTextsWithTheirReason) {
  for (const RefusedTime& c : kRefusedTimes) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(parseTime(c.text).status, c.status);
  }
}

struct WrittenTime {
  double seconds;
  std::string_view text;
};

// Worked out by hand from the dates above, and for the fractions from Python's repr() of
// the double (its shortest digits, whose fraction is the shortest that reads back when the
// whole seconds are fixed).
constexpr std::array<WrittenTime, 14> kWrittenTimes{{
    {1579084200.0, "2020-01-15T10:30:00Z"},
    {-0.5, "1969-12-31T23:59:59.5Z"},
    {951782400.0, "2000-02-29T00:00:00Z"},
    {4107542399.0, "2100-02-28T23:59:59Z"},
    {4107542400.0, "2100-03-01T00:00:00Z"},
    {0.1, "1970-01-01T00:00:00.1Z"},
    {1e-7, "1970-01-01T00:00:00.0000001Z"},
    {-1e-7, "1969-12-31T23:59:59.9999999Z"},
    {1579084200.1, "2020-01-15T10:30:00.1Z"},                // repr: 1579084200.1
    {1579084200.123456789, "2020-01-15T10:30:00.1234567Z"},  // repr: 1579084200.1234567
    {-2208988800.0, "1900-01-01T00:00:00Z"},
    {-62167219200.0, "0000-01-01T00:00:00Z"},
    {-62167219201.0, "-0001-12-31T23:59:59Z"},
    {253402300800.0, "+10000-01-01T00:00:00Z"},
}};

TEST(TimeFormat, WritesIsoDateTimesInUtc) {
  for (const WrittenTime& c : kWrittenTimes) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(timeText(c.seconds), c.text);
  }
  // From 2^53 on, a number, as Python's '%.16g' % 2**53 writes it.
  EXPECT_EQ(timeText(9007199254740992.0), "9007199254740992");
}

// The fraction's digits of a text formatTime wrote, and the text with other digits there.
std::string_view fractionOf(std::string_view text) {
  const std::size_t point = text.find('.');
  return point == std::string_view::npos ? std::string_view()
                                         : text.substr(point + 1, text.size() - point - 2);
}

// text with one fraction digit fewer, rounded down (up = false) or up in its new last place;
// nothing when rounding up carries into the seconds.
std::optional<std::string> shorter(std::string_view text, bool up) {
  const std::size_t point = text.find('.');
  std::string digits(text.substr(point + 1, text.size() - point - 3));
  if (up) {
    std::size_t i = digits.size();
    while (i > 0 && digits[i - 1] == '9') {
      digits[--i] = '0';
    }
    if (i == 0) {
      return std::nullopt;
    }
    ++digits[i - 1];
  }
  std::string result(text.substr(0, point));
  if (!digits.empty()) {
    result += '.' + digits;
  }
  return result + 'Z';
}

// Doubles of every kind of time: whole and fractional seconds from 1900 to 2100, of any bit
// pattern; times within a second of 1970 on both sides, down to 1e-7 s from it; and times of
// any year from 0000 to 9999, next to a random one.
TEST(TimeFormat, WrittenTimesReadBackWithTheFewestDigits) {
  std::mt19937_64 random(20261224);
  std::uniform_real_distribution<double> century(-2208988800.0, 4102444800.0);
  std::uniform_real_distribution<double> years(-62167219200.0, 253402300799.0);
  std::uniform_real_distribution<double> exponent(-7.0, 0.0);
  std::uniform_int_distribution<int> places(0, 30);
  int checked = 0;
  for (int i = 0; i < 20000; ++i) {
    double x = 0.0;
    switch (i % 4) {
      case 0:
        x = century(random);
        break;
      case 1:  // a whole second and a binary fraction, as the samples of a curve are
        x = std::floor(century(random)) + std::ldexp(1.0, -places(random));
        break;
      case 2: {
        const double magnitude = std::pow(10.0, exponent(random));  // any double will do
        x = (i % 8 == 2) ? magnitude : -magnitude;
        break;
      }
      default:  // the neighbour of a time of any year from 0000 to 9999
        x = std::nextafter(years(random), 0.0);
        break;
    }
    if (std::fabs(x) < 1e-7) {
      continue;
    }
    ++checked;
    const std::string text = timeText(x);
    SCOPED_TRACE(text);
    const spline::platform::Time back = parseTime(text);
    ASSERT_EQ(back.status, TimeStatus::ok);
    ASSERT_TRUE(sameBits(back.seconds, x))
        << std::hexfloat << x << " read back as " << back.seconds;
    if (!fractionOf(text).empty()) {
      for (const bool up : {false, true}) {
        const std::optional<std::string> fewer = shorter(text, up);
        if (fewer.has_value()) {
          EXPECT_FALSE(sameBits(parseTime(*fewer).seconds, x)) << *fewer << " reads back too";
        }
      }
    }
  }
  EXPECT_GT(checked, 19000);
}

// Beyond a second of 1970, the fraction's digits are those that the shortest "%g" of the
// same double gives beyond its whole seconds: another way to the same count.
TEST(TimeFormat, FractionDigitsAgreeWithTheShortestNumber) {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> recent(1.0, 4102444800.0);
  for (int i = 0; i < 5000; ++i) {
    const double x = recent(random);
    const auto whole = static_cast<std::int64_t>(x);
    const int wholeDigits = static_cast<int>(std::to_string(whole).size());
    const int expected = std::max(0, spline::platform::roundTripPrecision(x) - wholeDigits);
    EXPECT_EQ(static_cast<int>(fractionOf(timeText(x)).size()), expected) << timeText(x);
  }
}

TEST(TimeFormat, WritesWithinItsRoom) {
  std::array<char, spline::platform::kMaxTimeChars + 1> text{};
  text.back() = '#';
  for (const double x : {-1e-7, -9007199254740991.5, 9007199254740991.0, 1e-300, -4e-300}) {
    const char* end = formatTime(text.data(), x);
    EXPECT_LE(end - text.data(), static_cast<std::ptrdiff_t>(spline::platform::kMaxTimeChars));
    EXPECT_EQ(text.back(), '#');
  }
}

struct Duration {
  std::string_view text;
  std::optional<double> seconds;
};

// By hand: the number times 1, 60, 3600, 86400 or 604800.
const std::array<Duration, 19> kDurations{{
    {"90s", 90.0},
    {"15min", 900.0},
    {"1h", 3600.0},
    {"1d", 86400.0},
    {"7d", 604800.0},
    {"1w", 604800.0},
    {"1.5w", 907200.0},
    {"1mo", std::nullopt},  // a step by the calendar: parseCalendarStep's
    {"1.5h", 5400.0},
    {"0.1h", 360.0},  // exactly, where 0.1 * 3600 in doubles need not be
    {"2.5min", 150.0},
    {"0.1s", 0.1},
    {"15", std::nullopt},
    {"min", std::nullopt},
    {"-1h", std::nullopt},
    {"0s", std::nullopt},
    {"1.2.3h", std::nullopt},
    {"1 h", std::nullopt},
    {"1H", std::nullopt},
}};

TEST(TimeFormat, ReadsDurationsWithTheirUnit) {
  for (const Duration& c : kDurations) {
    SCOPED_TRACE(std::string(c.text));
    const std::optional<double> read = parseDuration(c.text);
    ASSERT_EQ(read.has_value(), c.seconds.has_value());
    if (read.has_value()) {
      EXPECT_TRUE(sameBits(*read, *c.seconds));
    }
  }
}

struct MonthStep {
  std::string_view from;
  std::int64_t months;
  std::string_view to;
};

// The dates after months calendar months, from Python's dateutil: datetime.fromisoformat(from)
// + relativedelta(months=months), but for the year 0000 (which Python's datetime lacks: by
// hand, a leap year on the proleptic Gregorian calendar) and the fractions of a second (by
// hand: the same fraction on the later day).
constexpr std::array<MonthStep, 17> kMonthSteps{{
    {"2020-01-31T00:00:00Z", 1, "2020-02-29T00:00:00Z"},  // the month's last day
    {"2020-01-31T00:00:00Z", 2, "2020-03-31T00:00:00Z"},  // from the start, not from 02-29
    {"2020-01-31T00:00:00Z", 13, "2021-02-28T00:00:00Z"},
    {"2019-01-31T23:59:59Z", 1, "2019-02-28T23:59:59Z"},     // the time of day kept
    {"2020-02-29T12:00:00Z", 12, "2021-02-28T12:00:00Z"},    // a year from a leap day
    {"2020-02-29T12:00:00Z", 48, "2024-02-29T12:00:00Z"},    // four years: a leap day again
    {"2000-02-29T00:00:00Z", 1200, "2100-02-28T00:00:00Z"},  // 2100 is no leap year
    {"1900-01-31T00:00:00Z", 1, "1900-02-28T00:00:00Z"},     // nor 1900
    {"2020-08-31T08:15:00Z", 3, "2020-11-30T08:15:00Z"},     // a quarter
    {"2020-11-30T00:00:00Z", 3, "2021-02-28T00:00:00Z"},
    {"1969-12-31T23:59:59Z", 2, "1970-02-28T23:59:59Z"},  // across 1970, from before it
    {"2020-03-31T00:00:00Z", -1, "2020-02-29T00:00:00Z"},
    {"9999-11-30T00:00:00Z", 1, "9999-12-30T00:00:00Z"},
    {"0000-01-31T00:00:00Z", 1, "0000-02-29T00:00:00Z"},
    {"2020-01-15T00:00:00Z", 0, "2020-01-15T00:00:00Z"},
    {"2020-01-31T10:30:00.25Z", 1, "2020-02-29T10:30:00.25Z"},
    {"1969-12-31T23:59:59.9Z", 1, "1970-01-31T23:59:59.9Z"},
}};

TEST(TimeFormat, StepsByCalendarMonthsToTheMonthsLastDayAtMost) {
  for (const MonthStep& c : kMonthSteps) {
    SCOPED_TRACE(std::string(c.from) + " + " + std::to_string(c.months));
    const spline::platform::Time from = parseTime(c.from);
    ASSERT_EQ(from.status, TimeStatus::ok);
    EXPECT_EQ(timeText(addMonths(from.seconds, c.months)), c.to);
    // The months between the two dates are the step's.
    EXPECT_EQ(monthsBetween(from.seconds, addMonths(from.seconds, c.months)), c.months);
  }
}

TEST(TimeFormat, CountsTheMonthsBetweenTwoTimesByTheirMonths) {
  const auto at = [](std::string_view text) { return parseTime(text).seconds; };
  EXPECT_EQ(monthsBetween(at("2020-01-01"), at("2020-01-31T23:59:59")), 0);
  EXPECT_EQ(monthsBetween(at("2020-01-31T23:59:59"), at("2020-02-01")), 1);
  EXPECT_EQ(monthsBetween(at("1949-01-01"), at("1960-12-01")), 143);  // AirPassengers
  EXPECT_EQ(monthsBetween(at("2020-03-01"), at("2019-12-31")), -3);
  EXPECT_EQ(monthsBetween(at("0000-01-01"), at("9999-12-31")), 119999);
}

struct CalendarStep {
  std::string_view text;
  std::optional<std::int64_t> months;
};

constexpr std::array<CalendarStep, 14> kCalendarSteps{{
    {"1mo", 1},
    {"3mo", 3},
    {"1q", 3},
    {"2q", 6},
    {"1y", 12},
    {"10y", 120},
    {"10000y", 120000},  // 0000 to 9999: the most that could make two rows
    {"10001y", std::nullopt},
    {"0mo", std::nullopt},
    {"1.5mo", std::nullopt},  // whole months only
    {"-1mo", std::nullopt},
    {"mo", std::nullopt},
    {"1m", std::nullopt},  // not a unit: min is a minute, mo a month
    {"1d", std::nullopt},  // a duration, not a step by the calendar
}};

TEST(TimeFormat, ReadsCalendarStepsInWholeMonths) {
  for (const CalendarStep& c : kCalendarSteps) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(parseCalendarStep(c.text), c.months);
  }
}

struct PatternCase {
  std::string_view text;
  std::string_view pattern;
  double seconds;
};

// The seconds from Python: datetime.strptime(text, pattern) less datetime(1970, 1, 1), in
// whole seconds (its %B for the full month name, which %b reads here too).
constexpr std::array<PatternCase, 13> kPatternCases{{
    {"19580329", "%Y%m%d", -371174400.0},
    {"2/27/2003", "%m/%d/%Y", 1046304000.0},
    {"02/27/2003", "%m/%d/%Y", 1046304000.0},  // one or two digits
    {"01/06/93", "%m/%d/%y", 726278400.0},
    {"12/31/68", "%m/%d/%y", 3124137600.0},  // 68: 2068
    {"1/1/69", "%m/%d/%y", -31536000.0},     // 69: 1969
    {"Jan-1-1995", "%b-%d-%Y", 788918400.0},
    {"sep-30-1999", "%b-%d-%Y", 938649600.0},  // any case
    {"JANUARY 5 2001 7:05:09", "%b %d %Y %H:%M:%S", 978678309.0},
    {"2004-366", "%Y-%j", 1104451200.0},
    {"1995-060 23:59", "%Y-%j %H:%M", 794102340.0},
    {"100% 2001", "100%% %Y", 978307200.0},
    {"1974-03", "%Y-%m", 131328000.0},  // the month's first day (by hand: 1520 days)
}};

TEST(TimeFormat, ReadsTheFieldsOfAPattern) {
  for (const PatternCase& c : kPatternCases) {
    SCOPED_TRACE(std::string(c.text) + " as " + std::string(c.pattern));
    ASSERT_EQ(checkTimePattern(c.pattern), "");
    const spline::platform::Time time = parseTimeOfPattern(c.text, c.pattern);
    ASSERT_EQ(time.status, TimeStatus::ok);
    EXPECT_TRUE(sameBits(time.seconds, c.seconds)) << time.seconds;
  }
}

struct PatternRefusal {
  std::string_view text;
  std::string_view pattern;
  TimeStatus status;
  std::string_view why;
};

constexpr std::array<PatternRefusal, 17> kPatternRefusals{{
    {"2/30/2003", "%m/%d/%Y", TimeStatus::day, "February 2003 has 28 days"},
    {"2/30/2004", "%m/%d/%Y", TimeStatus::day, "February 2004 has 29 days"},
    {"4/31/1900", "%m/%d/%Y", TimeStatus::day, "April 1900 has 30 days"},
    {"1/0/2003", "%m/%d/%Y", TimeStatus::day, "a day of the month is from 1"},
    {"13/1/2003", "%m/%d/%Y", TimeStatus::month, "the month is not 1 to 12"},
    {"2003-366", "%Y-%j", TimeStatus::day, "2003 has 365 days"},
    {"2003-000", "%Y-%j", TimeStatus::day, "a day of the year is from 1"},  // strptime refuses 0
    {"0 2003", "%j %Y", TimeStatus::day, "a day of the year is from 1"},
    {"1/1/2003 24:00", "%m/%d/%Y %H:%M", TimeStatus::hour, "the hour is not 0 to 23"},
    {"1/1/2003 23:60", "%m/%d/%Y %H:%M", TimeStatus::minute, "the minute is not 0 to 59"},
    {"1/1/2003 23:59:60", "%m/%d/%Y %H:%M:%S", TimeStatus::second,
     "the second is not 0 to 59; POSIX time has no leap seconds"},
    {"2003-02-27", "%m/%d/%Y", TimeStatus::notATime, "at character 3, '/' is expected"},
    {"2/27/03", "%m/%d/%Y", TimeStatus::notATime, "at character 6, %Y wants a year of four digits"},
    {"2/27", "%m/%d/%Y", TimeStatus::notATime, "the text ends where '/' is expected"},
    {"2/27/2003x", "%m/%d/%Y", TimeStatus::notATime,
     "at character 10, the text goes on after the form"},
    {"Jam-1-1995", "%b-%d-%Y", TimeStatus::notATime,
     "'Jam' is not a month's name (Jan to Dec, or in full)"},
    {"1958329", "%Y%m%d", TimeStatus::month, "the month is not 1 to 12"},  // two digits: 32
}};

TEST(TimeFormat, RefusesATextNotOfThePatternSayingWhy) {
  for (const PatternRefusal& c : kPatternRefusals) {
    SCOPED_TRACE(std::string(c.text) + " as " + std::string(c.pattern));
    EXPECT_EQ(parseTimeOfPattern(c.text, c.pattern).status, c.status);
    EXPECT_EQ(whyNotOfPattern(c.text, c.pattern), c.why);
  }
}

struct JoinedTime {
  std::string_view first;
  std::string_view second;
  TimeStatus status;
  std::string_view time;  // as timeText writes it, when status is ok
};

// By hand: the date and the time of day, or the quarter's first day.
constexpr std::array<JoinedTime, 10> kJoinedTimes{{
    {"2020-01-15", "10:30", TimeStatus::ok, "2020-01-15T10:30:00Z"},
    {"2020-01-15", "10:30:05.5-05:00", TimeStatus::ok, "2020-01-15T15:30:05.5Z"},
    {"1974", "Q1", TimeStatus::ok, "1974-01-01T00:00:00Z"},
    {"1974", "q4", TimeStatus::ok, "1974-10-01T00:00:00Z"},
    {"1974", "3", TimeStatus::ok, "1974-07-01T00:00:00Z"},
    {"1974", "Q5", TimeStatus::quarter, ""},
    {"1974", "0", TimeStatus::quarter, ""},
    {"1974", "12", TimeStatus::notATime, ""},  // a month is no quarter: --time-format %Y %m
    {"2020-01-15", "24:00", TimeStatus::hour, ""},
    {"2020-01", "10:30", TimeStatus::notATime, ""},
}};

TEST(TimeFormat, ReadsTwoFieldsJoinedAsOneTime) {
  for (const JoinedTime& c : kJoinedTimes) {
    SCOPED_TRACE(std::string(c.first) + " + " + std::string(c.second));
    const spline::platform::Time time = parseJoinedTime(c.first, c.second);
    ASSERT_EQ(time.status, c.status);
    if (c.status == TimeStatus::ok) {
      EXPECT_EQ(timeText(time.seconds), c.time);
    }
  }
}

struct BadPattern {
  std::string_view pattern;
  std::string_view why;
};

constexpr std::array<BadPattern, 7> kBadPatterns{{
    {"", "the form is empty"},
    {"%Y%", "the form ends with a lone % (%% is a percent sign)"},
    {"%Y-%q", "'%q' is not a field (the fields are %Y, %y, %m, %b, %d, %j, %H, %M, %S and %%)"},
    {"%Y-%m-%d %Y", "the form gives the year twice"},
    {"%m/%d", "the form has no year (%Y or %y)"},
    {"%Y-%j-%m", "%j, the day of the year, does not go with a month or a day of the month"},
    {"%Y %d", "the form has a day of the month (%d) but no month (%m or %b)"},
}};

TEST(TimeFormat, RefusesAPatternThatCannotBeRead) {
  for (const BadPattern& c : kBadPatterns) {
    SCOPED_TRACE(std::string(c.pattern));
    EXPECT_EQ(checkTimePattern(c.pattern), c.why);
  }
  // Given all the same, such a pattern reads no text, rather than past its end.
  EXPECT_EQ(parseTimeOfPattern("2020", "%Y%").status, TimeStatus::notATime);
  EXPECT_EQ(parseTimeOfPattern("2020-1", "%Y-%q").status, TimeStatus::notATime);
}

}  // namespace
