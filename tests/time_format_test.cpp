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

using spline::platform::formatTime;
using spline::platform::parseDuration;
using spline::platform::parseTime;
using spline::platform::TimeStatus;
using spline::platform::timeText;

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

// By hand: the number times 1, 60, 3600 or 86400.
const std::array<Duration, 16> kDurations{{
    {"90s", 90.0},
    {"15min", 900.0},
    {"1h", 3600.0},
    {"1d", 86400.0},
    {"7d", 604800.0},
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

}  // namespace
