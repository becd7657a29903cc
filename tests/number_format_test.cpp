#include "platform/number_format.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

std::string g(double value) {
  std::string out;
  spline::platform::appendG(out, value);
  return out;
}

struct GCase {
  double value;
  const char* expected;
};

// Expected texts are C's printf("%g") on this machine with the exponent widened to three
// digits by hand.
constexpr std::array<GCase, 28> kGCases{{
    {0.0, "0"},
    {-0.0, "-0"},
    {1.0, "1"},
    {-1.5, "-1.5"},
    {0.5, "0.5"},
    {2298.99, "2298.99"},
    // rounding that carries into the next power of ten, and so into the other form
    {999999.5, "1e+006"},
    {999999.4, "999999"},
    {9.999995e-05, "0.0001"},
    {9.9999949e-05, "9.99999e-005"},
    // the borders between fixed and exponent form
    {0.0001, "0.0001"},
    {0.00001, "1e-005"},
    {0.000123456789, "0.000123457"},
    {123456.0, "123456"},
    {999999.0, "999999"},
    {100000.0, "100000"},
    {1234567.0, "1.23457e+006"},
    {-1234567.0, "-1.23457e+006"},
    {-4.54516e-07, "-4.54516e-007"},
    // exponents of three digits, subnormals and the extremes
    {1e100, "1e+100"},
    {1e-300, "1e-300"},
    {-2.5e-310, "-2.5e-310"},
    {5e-324, "4.94066e-324"},
    {std::numeric_limits<double>::max(), "1.79769e+308"},
    // the written forms of non-finite values
    {std::numeric_limits<double>::infinity(), "inf"},
    {-std::numeric_limits<double>::infinity(), "-inf"},
    {std::numeric_limits<double>::quiet_NaN(), "nan"},
    {-std::numeric_limits<double>::quiet_NaN(), "nan"},
}};

TEST(NumberFormat, GMatchesTheTable) {
  for (const GCase& c : kGCases) {
    EXPECT_EQ(g(c.value), c.expected) << "value " << std::hexfloat << c.value;
  }
}

// The C library's "%.<precision>g" with its two-digit exponent widened to three digits.
std::string referenceG(double value, int precision = 6) {
  std::array<char, 64> buffer{};
  std::snprintf(buffer.data(), buffer.size(), "%.*g", precision, value);
  std::string text(buffer.data());
  const auto e = text.find('e');
  if (e != std::string::npos && text.size() - (e + 2) < 3) {
    text.insert(e + 2, 3 - (text.size() - (e + 2)), '0');
  }
  return text;
}

TEST(NumberFormat, GAgreesWithTheCLibraryOverManyBitPatterns) {
  // A fixed pseudo-random walk over finite doubles of every magnitude and sign.
  std::uint64_t state = 0x9E3779B97F4A7C15U;
  int checked = 0;
  for (int i = 0; i < 200000; ++i) {
    state = state * 6364136223846793005U + 1442695040888963407U;
    const double value = std::bit_cast<double>(state);
    if (!std::isfinite(value)) {
      continue;
    }
    ASSERT_EQ(g(value), referenceG(value)) << std::hexfloat << value;
    ++checked;
  }
  EXPECT_GT(checked, 190000);
}

TEST(NumberFormat, GAgreesWithTheCLibraryNearRoundingBorders) {
  // Six-digit values and their neighbours, where rounding may carry.
  for (int exponent = -12; exponent <= 12; ++exponent) {
    for (const double mantissa : {1.0, 9.99999, 9.999995, 9.9999949999, 1.000005, 5.5}) {
      const double value = mantissa * std::pow(10.0, exponent);
      for (const double v : {std::nextafter(value, 0.0), value, std::nextafter(value, 1e300)}) {
        EXPECT_EQ(g(v), referenceG(v)) << std::hexfloat << v;
      }
    }
  }
}

std::string g(double value, int precision) {
  std::array<char, spline::platform::kMaxNumberChars> buffer{};
  return {buffer.data(), spline::platform::formatG(buffer.data(), value, precision)};
}

TEST(NumberFormat, GAgreesWithTheCLibraryAtEveryPrecision) {
  std::uint64_t state = 0x2545F4914F6CDD1DU;
  for (int i = 0; i < 100000; ++i) {
    state = state * 6364136223846793005U + 1442695040888963407U;
    const double value = std::bit_cast<double>(state);
    if (!std::isfinite(value)) {
      continue;
    }
    const int precision = 1 + static_cast<int>((state >> 7U) % 17U);
    ASSERT_EQ(g(value, precision), referenceG(value, precision))
        << std::hexfloat << value << " at precision " << precision;
  }
}

TEST(NumberFormat, GRoundsHalfwayCasesAsTheCLibraryDoes) {
  // Values whose shortest text ends in 5 just past the shown digits, exactly halfway
  // (integers, and binary fractions such as 0.5^k multiples) or only nearly so.
  for (double v = 1000000.0; v < 1100000.0; v += 5.0) {
    ASSERT_EQ(g(v), referenceG(v)) << v;
    ASSERT_EQ(g(v / 1024.0), referenceG(v / 1024.0)) << v / 1024.0;
  }
  for (const double v : {1.234565, 2.000005, 9.999995, 0.1234565, 1.5e-5, 4.5e-7}) {
    EXPECT_EQ(g(v), referenceG(v)) << std::hexfloat << v;
  }
}

std::string integer(std::int64_t value) {
  std::array<char, spline::platform::kMaxNumberChars> buffer{};
  return {buffer.data(), spline::platform::formatInt(buffer.data(), value)};
}

TEST(NumberFormat, IntegersAsTheirDecimalDigits) {
  // Every count of digits, each side of the eight-digit border, and the extremes.
  for (const auto& [value, text] : std::initializer_list<std::pair<std::int64_t, const char*>>{
           {0, "0"},
           {1, "1"},
           {9, "9"},
           {10, "10"},
           {100, "100"},
           {1020, "1020"},
           {90001, "90001"},
           {123456, "123456"},
           {1000000, "1000000"},
           {99999999, "99999999"},
           {100000000, "100000000"},
           {-1, "-1"},
           {-12345678, "-12345678"},
           {std::numeric_limits<std::int64_t>::max(), "9223372036854775807"},
           {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"}}) {
    EXPECT_EQ(integer(value), text);
  }
  // Against the standard library's text, over a walk through every count of digits.
  for (std::int64_t value = 1; value < 1000000000; value = value * 3 + 7) {
    for (const std::int64_t v : {value, value + 1, value - 1}) {
      ASSERT_EQ(integer(v), std::to_string(v));
    }
  }
}

std::string exact(double value) {
  std::array<char, spline::platform::kMaxNumberChars> buffer{};
  return {buffer.data(), spline::platform::formatExact(buffer.data(), value)};
}

double readBack(const std::string& text) {
  double value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  EXPECT_EQ(result.ptr, text.data() + text.size()) << text;
  return value;
}

// A row's values in one call: each after its comma, as "%g" writes it.
TEST(NumberFormat, FieldsAreTheValuesAfterTheirCommas) {
  const std::array<double, 9> values{1.5,
                                     -0.0,
                                     std::numeric_limits<double>::infinity(),
                                     -std::numeric_limits<double>::infinity(),
                                     std::numeric_limits<double>::quiet_NaN(),
                                     1e-5,
                                     1234567,
                                     0.0001,
                                     999999.5};
  std::array<char, values.size() * (spline::platform::kMaxNumberChars + 1)> buffer{};
  EXPECT_EQ(std::string(buffer.data(), spline::platform::formatFieldsG(buffer.data(), values)),
            ",1.5,-0,inf,-inf,nan,1e-005,1.23457e+006,0.0001,1e+006");
  EXPECT_EQ(spline::platform::formatFieldsG(buffer.data(), {}), buffer.data());
}

// Counting up by one from several starts, across every carry into a new digit the runs
// reach, gives each count's decimal text (from std::to_string).
TEST(NumberFormat, CountersGiveEveryCountsDigits) {
  const std::int64_t starts[] = {
      0, 1, 95, 99990, 99999990, 999999999999999990, 1000000000000000000, 9223372036854775000};
  for (const std::int64_t start : starts) {
    spline::platform::IntCounter counter(start);
    for (std::int64_t value = start; value < start + 20; ++value, counter.increment()) {
      std::array<char, spline::platform::kMaxNumberChars> buffer{};
      ASSERT_EQ(std::string(buffer.data(), counter.write(buffer.data())), std::to_string(value));
    }
  }
  // One long run, through every length from one digit to seven.
  spline::platform::IntCounter counter(0);
  for (std::int64_t value = 0; value <= 1000000; ++value, counter.increment()) {
    std::array<char, spline::platform::kMaxNumberChars> buffer{};
    ASSERT_EQ(std::string(buffer.data(), counter.write(buffer.data())), std::to_string(value));
  }
}

TEST(NumberFormat, ExactTextsReadBackAsTheSameDouble) {
  // Random bit patterns: every exponent, subnormals and both zeros.
  std::uint64_t state = 0xD1B54A32D192ED03U;
  std::vector<double> values{
      0.0, -0.0,   5e-324, -2.2250738585072014e-308, std::numeric_limits<double>::max(),
      0.1, 1.0 / 3};
  for (int i = 0; i < 200000; ++i) {
    state = state * 6364136223846793005U + 1442695040888963407U;
    values.push_back(std::bit_cast<double>(state));
  }
  for (const double value : values) {
    if (!std::isfinite(value)) {
      continue;
    }
    const std::string text = exact(value);
    ASSERT_EQ(std::bit_cast<std::uint64_t>(readBack(text)), std::bit_cast<std::uint64_t>(value))
        << text;
    // As "%g" with the fewest digits P that read back, but never fewer than six; P - 1
    // digits would not have read back.
    const int digits = spline::platform::roundTripPrecision(value);
    ASSERT_EQ(text, referenceG(value, std::max(digits, 6))) << std::hexfloat << value;
    if (digits > 1) {
      const double shorter = readBack(referenceG(value, digits - 1));
      ASSERT_NE(std::bit_cast<std::uint64_t>(shorter), std::bit_cast<std::uint64_t>(value))
          << std::hexfloat << value << " reads back with " << digits - 1 << " digits";
    }
  }
}

TEST(NumberFormat, ExactTextsKeepSixDigitsWhereTheyAreEnough) {
  EXPECT_EQ(exact(2500), "2500");
  EXPECT_EQ(exact(1575.59), "1575.59");
  EXPECT_EQ(exact(-0.0), "-0");
  EXPECT_EQ(exact(1e-7), "1e-007");
  EXPECT_EQ(exact(0x1.33219d718f9bap+0), "1.1997316744087656");
  EXPECT_EQ(exact(0.1 + 0.2), "0.30000000000000004");
  EXPECT_EQ(exact(5e-324), "4.94066e-324");  // one digit reads back, six are shown
  EXPECT_EQ(exact(1234567.0), "1234567");
}

TEST(NumberFormat, IntAndRows) {
  std::string out;
  spline::platform::appendInt(out, 0);
  out += ' ';
  spline::platform::appendInt(out, -2147483647 - 1);
  out += ' ';
  spline::platform::appendInt(out, 20);
  EXPECT_EQ(out, "0 -2147483648 20");

  std::string row;
  spline::platform::appendRow(row, 3, {-9.6649e-07, 0.0020238, -0.518986, 1353.67});
  EXPECT_EQ(row, "3,-9.6649e-007,0.0020238,-0.518986,1353.67\n");
}

TEST(NumberFormat, IgnoresTheProcessLocale) {
  // A locale whose decimal separator is a comma.
  const char* const candidates[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE"};
  const char* chosen = nullptr;
  for (const char* name : candidates) {
    if (std::setlocale(LC_ALL, name) != nullptr) {
      chosen = name;
      break;
    }
  }
  if (chosen == nullptr) {
    GTEST_SKIP() << "no locale with a decimal comma is installed";
  }
  std::string row;
  spline::platform::appendRow(row, 1000, {1234.5, 1.5e-7, 1234567.0});
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(row, "1000,1234.5,1.5e-007,1.23457e+006\n") << "under " << chosen;
}

}  // namespace
