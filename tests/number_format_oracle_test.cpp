// formatG and formatExact against an exact oracle: each double's binary value converted to
// decimal with big integers, rounded half to even, without the C library. Also the
// formatter's tables, checked entry by entry with the same big integers.
//
// ORACLE_VALUES (set by CMake) is the number of random bit patterns; the other sets are
// fixed.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/number_format.hpp"
#include "powers_of_ten.hpp"

#ifndef ORACLE_VALUES
#define ORACLE_VALUES 1000000
#endif

namespace {

// A non-negative integer in base 10^9, least significant limb first.
class BigInt {
 public:
  static constexpr std::uint32_t kBase = 1000000000U;

  explicit BigInt(std::uint64_t value = 0) {
    while (value != 0) {
      limbs_.push_back(static_cast<std::uint32_t>(value % kBase));
      value /= kBase;
    }
  }

  // *this *= factor, factor below 2^32.
  void multiply(std::uint64_t factor) {
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : limbs_) {
      const std::uint64_t product = limb * factor + carry;
      limb = static_cast<std::uint32_t>(product % kBase);
      carry = product / kBase;
    }
    while (carry != 0) {
      limbs_.push_back(static_cast<std::uint32_t>(carry % kBase));
      carry /= kBase;
    }
  }
  // *this += 1, or -= 1 (not below zero).
  void addOne() {
    for (std::uint32_t& limb : limbs_) {
      if (++limb < kBase) {
        return;
      }
      limb = 0;
    }
    limbs_.push_back(1);
  }
  void subtractOne() {
    for (std::uint32_t& limb : limbs_) {
      if (limb-- > 0) {
        break;
      }
      limb = kBase - 1;
    }
    while (!limbs_.empty() && limbs_.back() == 0) {
      limbs_.pop_back();
    }
  }
  void multiplyByPowerOfTwo(int n) {
    for (; n >= 30; n -= 30) {
      multiply(std::uint64_t{1} << 30U);
    }
    multiply(std::uint64_t{1} << static_cast<unsigned>(n));
  }
  void multiplyByPowerOfFive(int n) {
    for (; n >= 13; n -= 13) {
      multiply(1220703125U);  // 5^13
    }
    for (; n > 0; --n) {
      multiply(5);
    }
  }
  void multiplyByPowerOfTen(int n) {
    if (limbs_.empty()) {
      return;
    }
    limbs_.insert(limbs_.begin(), static_cast<std::size_t>(n / 9), 0U);
    for (int i = 0; i < n % 9; ++i) {
      multiply(10);
    }
  }

  // The decimal digits, most significant first; "" for zero.
  std::string digits() const {
    std::string text;
    for (std::size_t i = limbs_.size(); i-- > 0;) {
      std::string limb = std::to_string(limbs_[i]);
      if (i + 1 != limbs_.size()) {
        limb.insert(0, 9 - limb.size(), '0');
      }
      text += limb;
    }
    return text;
  }

  // How many decimal digits there are.
  int digitCount() const {
    return limbs_.empty()
               ? 0
               : static_cast<int>(9 * (limbs_.size() - 1) + std::to_string(limbs_.back()).size());
  }

  // The leading digits (at least 18 when the number has as many) and whether any of the
  // digits after them is not zero, without writing them all out.
  std::string leadingDigits(bool& restNonZero) const {
    const std::size_t kept = std::min<std::size_t>(limbs_.size(), 3);
    restNonZero = std::any_of(limbs_.begin(), limbs_.end() - static_cast<std::ptrdiff_t>(kept),
                              [](std::uint32_t limb) { return limb != 0; });
    BigInt top;
    top.limbs_.assign(limbs_.end() - static_cast<std::ptrdiff_t>(kept), limbs_.end());
    return top.digits();
  }

  friend int compare(const BigInt& a, const BigInt& b) {
    if (a.limbs_.size() != b.limbs_.size()) {
      return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
    }
    for (std::size_t i = a.limbs_.size(); i-- > 0;) {
      if (a.limbs_[i] != b.limbs_[i]) {
        return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
      }
    }
    return 0;
  }

 private:
  std::vector<std::uint32_t> limbs_;
};

// m * 2^e and 10^j as exact integers after multiplying both by the powers that clear the
// negative exponents; returns the sign of m * 2^e - 10^j.
int compareWithPowerOfTen(BigInt left, int e, int j) {
  BigInt right(1);
  (e >= 0 ? left : right).multiplyByPowerOfTwo(std::abs(e));
  (j >= 0 ? right : left).multiplyByPowerOfTen(std::abs(j));
  return compare(left, right);
}

// A finite double as m * 2^e with m an integer below 2^53.
void split(double value, std::uint64_t& m, int& e) {
  const auto bits = std::bit_cast<std::uint64_t>(std::abs(value));
  const auto biased = static_cast<int>(bits >> 52U);
  m = bits & ((std::uint64_t{1} << 52U) - 1);
  if (biased == 0) {
    e = -1074;
  } else {
    m |= std::uint64_t{1} << 52U;
    e = biased - 1075;
  }
}

// A value rounded to significant digits: digits without trailing zeros (at least one) and
// the decimal exponent of the first.
struct Rounded {
  bool negative = false;
  std::string digits;
  int exponent = 0;
  bool operator==(const Rounded&) const = default;
};

// The oracle: the exact decimal expansion of value, rounded to precision digits, half to
// even. For m * 2^e with e < 0 the digits are those of m * 5^-e, moved -e places.
Rounded exactRounding(double value, int precision) {
  std::uint64_t m = 0;
  int e = 0;
  split(value, m, e);
  Rounded rounded;
  rounded.negative = std::signbit(value);
  if (m == 0) {
    rounded.digits = "0";
    return rounded;
  }
  BigInt n(m);
  if (e >= 0) {
    n.multiplyByPowerOfTwo(e);
  } else {
    n.multiplyByPowerOfFive(-e);
  }
  bool restNonZero = false;
  std::string text = n.leadingDigits(restNonZero);
  const int allDigits = n.digitCount();
  int exponent = allDigits - 1 + std::min(e, 0);
  const auto p = static_cast<std::size_t>(precision);
  if (text.size() > p) {
    const char next = text[p];
    restNonZero = restNonZero || text.find_first_not_of('0', p + 1) != std::string::npos;
    const bool odd = (text[p - 1] - '0') % 2 == 1;
    text.resize(p);
    if (next > '5' || (next == '5' && (restNonZero || odd))) {
      std::size_t i = p;
      while (i > 0 && text[i - 1] == '9') {
        text[--i] = '0';
      }
      if (i == 0) {
        text.insert(text.begin(), '1');
        text.pop_back();
        ++exponent;
      } else {
        ++text[i - 1];
      }
    }
  }
  while (text.size() > 1 && text.back() == '0') {
    text.pop_back();
  }
  rounded.digits = text;
  rounded.exponent = exponent;
  return rounded;
}

// Reads formatG's text back into digits and exponent, and checks its form: exponent form
// exactly when the exponent is below -4 or at least the precision, with a sign and three
// digits or more; no trailing zeros, no trailing point.
Rounded readText(const std::string& text, int precision) {
  Rounded rounded;
  std::size_t i = 0;
  rounded.negative = !text.empty() && text[0] == '-';
  i += rounded.negative ? 1 : 0;
  const std::size_t e = text.find('e');
  const std::string mantissa = text.substr(i, e == std::string::npos ? e : e - i);
  int pointExponent = 0;  // the exponent of the digit just before the point
  const std::size_t point = mantissa.find('.');
  std::string digits;
  for (const char c : mantissa) {
    if (c != '.') {
      digits += c;
    }
  }
  pointExponent = static_cast<int>(point == std::string::npos ? digits.size() : point) - 1;
  const std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) {
    rounded.digits = "0";
    return rounded;
  }
  rounded.digits = digits.substr(first);
  int exponent = pointExponent - static_cast<int>(first);
  if (e != std::string::npos) {
    const std::string field = text.substr(e + 1);
    EXPECT_TRUE(field.size() >= 4 && (field[0] == '+' || field[0] == '-')) << text;
    const int written = std::stoi(field.substr(1));
    EXPECT_TRUE(point == std::string::npos ? mantissa.size() == 1 : point == 1)
        << "one digit before the point in " << text;
    exponent += field[0] == '-' ? -written : written;
    EXPECT_TRUE(exponent < -4 || exponent >= precision) << "exponent form for " << text;
  } else {
    EXPECT_FALSE(exponent < -4 || exponent >= precision) << "fixed form for " << text;
  }
  if (point != std::string::npos) {
    EXPECT_NE(mantissa.back(), '0') << "a trailing zero in " << text;
    EXPECT_NE(mantissa.back(), '.') << "a trailing point in " << text;
  }
  while (rounded.digits.size() > 1 && rounded.digits.back() == '0') {
    rounded.digits.pop_back();  // the zeros of an integer's last places
  }
  rounded.exponent = exponent;
  return rounded;
}

std::string formatted(double value, int precision) {
  std::array<char, spline::platform::kMaxNumberChars> buffer{};
  return {buffer.data(), spline::platform::formatG(buffer.data(), value, precision)};
}

// Checks value at precision against the oracle; returns whether it agreed.
bool agrees(double value, int precision) {
  const std::string text = formatted(value, precision);
  const Rounded expected = exactRounding(value, precision);
  const Rounded got = readText(text, precision);
  EXPECT_EQ(got, expected) << std::hexfloat << value << " at precision " << precision << ": '"
                           << text << "', expected digits " << expected.digits << " exponent "
                           << expected.exponent;
  return got == expected;
}

std::uint64_t next(std::uint64_t& state) {
  state = state * 6364136223846793005U + 1442695040888963407U;
  return state ^ (state >> 29U);
}

double nextUp(double v, int steps) {
  for (int i = 0; i < std::abs(steps); ++i) {
    v = std::nextafter(v, steps > 0 ? std::numeric_limits<double>::infinity() : 0.0);
  }
  return v;
}

TEST(NumberFormatOracle, OracleKnowsTheTextbookCases) {
  // The oracle itself, on values worked out by hand: 0.1 is
  // 0.1000000000000000055511151231257827..., 2^-1074 is 4.9406564584124654e-324...
  EXPECT_EQ(exactRounding(0.1, 17), (Rounded{false, "10000000000000001", -1}));
  EXPECT_EQ(exactRounding(0.1, 6), (Rounded{false, "1", -1}));
  EXPECT_EQ(exactRounding(5e-324, 6), (Rounded{false, "494066", -324}));
  EXPECT_EQ(exactRounding(0.125, 2), (Rounded{false, "12", -1}));  // a tie, to even
  EXPECT_EQ(exactRounding(0.375, 2), (Rounded{false, "38", -1}));  // a tie, to even
  EXPECT_EQ(exactRounding(-9.5, 1), (Rounded{true, "1", 1}));      // a tie carried
  EXPECT_EQ(exactRounding(1234565.0, 6), (Rounded{false, "123456", 6}));
  EXPECT_EQ(exactRounding(1234575.0, 6), (Rounded{false, "123458", 6}));
}

TEST(NumberFormatOracle, TablesAreExact) {
  using namespace spline::platform::detail;
  // Each significand c is 10^k / 2^q to the nearest, 2^63 <= c < 2^64:
  // (2c - 1) 2^(q-1) <= 10^k <= (2c + 1) 2^(q-1), and never equal (no ties).
  for (int k = kMinPower; k <= kMaxPower; ++k) {
    const auto i = static_cast<std::size_t>(k - kMinPower);
    const std::uint64_t c = kPowerSignificands[i];
    const int q = kPowerExponents[i];
    ASSERT_EQ(c >> 63U, 1U) << k;
    BigInt low(c);
    low.multiply(2);
    BigInt high = low;
    low.subtractOne();
    high.addOne();
    EXPECT_LT(compareWithPowerOfTen(low, q - 1, k), 0) << "10^" << k;
    EXPECT_GT(compareWithPowerOfTen(high, q - 1, k), 0) << "10^" << k;
  }
  // Each threshold is the smallest double not below 10^j.
  for (int j = kMinThreshold; j <= kMaxThreshold; ++j) {
    const double t = kPowerThresholds[static_cast<std::size_t>(j - kMinThreshold)];
    std::uint64_t m = 0;
    int e = 0;
    split(t, m, e);
    EXPECT_GE(compareWithPowerOfTen(BigInt(m), e, j), 0) << "10^" << j;
    split(std::nextafter(t, 0.0), m, e);
    EXPECT_LT(compareWithPowerOfTen(BigInt(m), e, j), 0) << "10^" << j;
  }
}

TEST(NumberFormatOracle, SixDigitsOfRandomBitPatterns) {
  std::uint64_t state = 0x853C49E6748FEA9BU;
  int checked = 0;
  for (int i = 0; i < ORACLE_VALUES; ++i) {
    const double value = std::bit_cast<double>(next(state));
    if (std::isfinite(value)) {
      ASSERT_TRUE(agrees(value, spline::platform::kDefaultPrecision));
      ++checked;
    }
  }
  EXPECT_GT(checked, ORACLE_VALUES / 2);
}

TEST(NumberFormatOracle, TwoPassesGiveTheOracleDigitsInBlocksOfAnySize) {
  // Blocks of random sizes, rounded whole by the first pass and then written by the second:
  // each field read back against the oracle; the non-finite values among the patterns as
  // their words. Then formatFieldsG's text for the same block is the same bytes.
  std::uint64_t state = 0x1F83D9ABFB41BD6BU;
  std::vector<double> values;
  std::vector<spline::platform::RoundedG> rounded;
  std::vector<char> text;
  std::vector<char> again;
  for (int done = 0; done < ORACLE_VALUES / 4;) {
    values.resize(1 + next(state) % 300U);
    for (double& value : values) {
      value = std::bit_cast<double>(next(state));
      // A few exact zeros and ties of the six-digit guard among them.
      const std::uint64_t pick = next(state) % 64U;
      value = pick == 0 ? 0.0 : pick == 1 ? -0.0 : pick == 2 ? 1234565.0 : value;
    }
    rounded.resize(values.size());
    text.resize(values.size() * (spline::platform::kMaxNumberChars + 1));
    again.resize(text.size());
    spline::platform::roundFieldsG(values, rounded.data());
    char* const end = spline::platform::writeFieldsG(text.data(), rounded);
    char* const againEnd = spline::platform::formatFieldsG(again.data(), values);
    ASSERT_EQ(std::string(text.data(), end), std::string(again.data(), againEnd));
    char* field = text.data();
    for (const double value : values) {
      ASSERT_EQ(*field, ',');
      char* const fieldEnd = std::find(field + 1, end, ',');
      const std::string written(field + 1, fieldEnd);
      if (std::isnan(value)) {
        ASSERT_EQ(written, "nan");
      } else if (std::isinf(value)) {
        ASSERT_EQ(written, value < 0 ? "-inf" : "inf");
      } else {
        const Rounded expected = exactRounding(value, spline::platform::kDefaultPrecision);
        ASSERT_EQ(readText(written, spline::platform::kDefaultPrecision), expected)
            << std::hexfloat << value << ": " << written;
      }
      field = fieldEnd;
    }
    ASSERT_EQ(field, end);
    done += static_cast<int>(values.size());
  }
}

TEST(NumberFormatOracle, EveryPrecisionOfRandomBitPatterns) {
  std::uint64_t state = 0xDA3E39CB94B95BDBU;
  for (int i = 0; i < ORACLE_VALUES / 4; ++i) {
    const std::uint64_t bits = next(state);
    const double value = std::bit_cast<double>(bits);
    if (std::isfinite(value)) {
      ASSERT_TRUE(agrees(value, 1 + static_cast<int>(next(state) % 17U)));
    }
  }
}

TEST(NumberFormatOracle, EveryBinadeFromTheSmallestSubnormalToTheLargestDouble) {
  // Each power of two from 2^-1074 to 2^1023, its neighbours and a few significands
  // between, at six digits and at every precision in turn.
  std::uint64_t state = 0x2F0B3C6A9E1D4857U;
  for (int b = -1074; b <= 1023; ++b) {
    const double power = std::ldexp(1.0, b);
    for (const double value : {power, nextUp(power, 1), nextUp(power, -1), nextUp(2 * power, -1),
                               power * (1 + 0x1p-52 * static_cast<double>(next(state) >> 12U))}) {
      if (value == 0 || !std::isfinite(value)) {
        continue;
      }
      ASSERT_TRUE(agrees(value, spline::platform::kDefaultPrecision));
      ASSERT_TRUE(agrees(-value, 1 + (b + 1074) % 17));
    }
  }
}

TEST(NumberFormatOracle, EveryDecadeAndItsBorders) {
  // The doubles at and just below each power of ten, where the decimal exponent steps and
  // where six nines round up into the next decade.
  using namespace spline::platform::detail;
  for (int j = kMinThreshold; j <= kMaxThreshold; ++j) {
    const double t = kPowerThresholds[static_cast<std::size_t>(j - kMinThreshold)];
    for (int steps = -3; steps <= 3; ++steps) {
      const double value = nextUp(t, steps);
      for (int precision = 1; precision <= 17; ++precision) {
        ASSERT_TRUE(agrees(value, precision));
      }
    }
  }
}

// The decimal text "digits e exponent" read as the nearest double, by from_chars.
double nearest(const std::string& digits, int exponent) {
  const std::string text = digits + "e" + std::to_string(exponent);
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

TEST(NumberFormatOracle, TiesAndNearTies) {
  // Decimals with precision + 1 digits ending in 5, exactly halfway between two
  // precision-digit decimals: the doubles nearest to them and a few units in the last
  // place away, on both sides of the guard, at six digits and at the longest precisions.
  std::uint64_t state = 0x4F1BBCDCBFA53E0AU;
  for (int i = 0; i < ORACLE_VALUES / 50; ++i) {
    const int precision = std::array{6, 6, 6, 15, 16, 17, 1, 9}[next(state) % 8U];
    std::string digits = std::to_string(1 + next(state) % 9U);
    for (int d = 1; d < precision; ++d) {
      digits += static_cast<char>('0' + next(state) % 10U);
    }
    digits += '5';
    const int exponent = static_cast<int>(next(state) % 600U) - 320;
    const double tie = nearest(digits, exponent);
    if (tie == 0 || !std::isfinite(tie)) {
      continue;
    }
    for (int steps = -3; steps <= 3; ++steps) {
      ASSERT_TRUE(agrees(nextUp(tie, steps), precision));
    }
  }
  // Exact ties: integers ending in 5 (1234565 at six digits), and m / 2^k, whose last
  // digit is a 5, at the precision one short of all their digits.
  for (std::uint64_t n = 1000005; n < 100000000; n += 999910) {
    ASSERT_TRUE(agrees(static_cast<double>(n), static_cast<int>(std::to_string(n).size()) - 1));
  }
  for (int k = 1; k <= 60; ++k) {
    for (std::uint64_t m = 1; m < 2000; m += 2) {
      const double value = std::ldexp(static_cast<double>(m), -k);
      const Rounded all = exactRounding(value, 60);
      const int precision = static_cast<int>(all.digits.size()) - 1;
      if (precision >= 1 && precision <= 17) {
        ASSERT_TRUE(agrees(value, precision));
      }
    }
  }
}

TEST(NumberFormatOracle, ExactTextHasTheOracleDigitsAndReadsBack) {
  std::uint64_t state = 0x6A09E667F3BCC909U;
  for (int i = 0; i < ORACLE_VALUES / 20; ++i) {
    const double value = std::bit_cast<double>(next(state));
    if (!std::isfinite(value)) {
      continue;
    }
    std::array<char, spline::platform::kMaxNumberChars> buffer{};
    const std::string text(buffer.data(), spline::platform::formatExact(buffer.data(), value));
    const int precision = std::max(spline::platform::roundTripPrecision(value), 6);
    ASSERT_EQ(readText(text, precision), exactRounding(value, precision))
        << std::hexfloat << value << ": " << text;
    double back = 0;
    std::from_chars(text.data(), text.data() + text.size(), back);
    ASSERT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(value)) << text;
  }
}

}  // namespace
