#include "platform/number_format.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

#include "powers_of_ten.hpp"

namespace platform {
namespace {

constexpr int kExponentDigits = 3;

char* copy(char* out, const char* text, std::size_t length) {
  std::memcpy(out, text, length);
  return out + length;
}

// A value rounded to some count of significant digits: d.ddd... times 10^exponent.
struct Decimal {
  bool negative = false;
  std::array<char, kMaxPrecision> digits{};
  int exponent = 0;
};

// Splits to_chars' scientific form "[-]d[.ddd]e[+-]dd" into sign, digits and exponent;
// returns the number of digits.
std::size_t readScientific(const char* text, const char* end, Decimal& decimal) {
  decimal.negative = *text == '-';
  if (decimal.negative) {
    ++text;
  }
  std::size_t count = 0;
  for (; *text != 'e'; ++text) {
    if (*text != '.') {
      decimal.digits[count++] = *text;
    }
  }
  int exponent = 0;
  for (const char* p = text + 2; p < end; ++p) {
    exponent = exponent * 10 + (*p - '0');
  }
  decimal.exponent = text[1] == '-' ? -exponent : exponent;
  return count;
}

// The correctly rounded value, from to_chars with the precision given: exact, and slow.
void roundExactly(double value, int precision, Decimal& decimal) {
  std::array<char, 40> buffer{};
  const char* const end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                        std::chars_format::scientific, precision - 1)
                              .ptr;
  readScientific(buffer.data(), end, decimal);
}

// The six-digit path: the digits by one 64 x 64-bit multiplication by a stored power of ten.
//
// Notation: P is the precision; v > 0 the magnitude, finite; m and b the integers with
// v = m * 2^(b - 52) and 2^52 <= m < 2^53, so that 2^b <= v < 2^(b + 1) (a subnormal's
// significand is shifted up to that range, b below -1022); E the decimal exponent of v,
// 10^E <= v < 10^(E + 1). For the power of ten 10^k the table holds c(k) and q(k) with
// 10^k ~ c(k) * 2^q(k), 2^63 <= c(k) < 2^64. T = v * 10^k is the exact scaled value; the
// result is round(T) to an integer, ties to even, which is the P-digit rounding of v when
// 10^(P-1) <= T < 10^P.
//
// Fact 1 (domain). Every finite v != 0 and every P from 1 to 17. Zero, infinities and NaN
//   are handled before; 2 * 10^17 < 2^64, so every integer below formed here fits in 64 bits.
// Fact 2 (the estimate of E). e = floor(b * 78913 / 2^18) equals floor(b * log10(2)) for
//   every b from -1074 to 1023 (asserted below against the table's exponents), so
//   10^e <= 2^b <= v < 2^(b + 1) < 2 * 10^(e + 1): E is e or e + 1.
// Fact 3 (the table). c(k) is 10^k / 2^q(k) rounded to the nearest integer, so
//   c(k) = 10^k / 2^q(k) * (1 + r) with |r| <= 2^-64 (half a unit of at least 2^63); r = 0
//   for k from 0 to 27, where c(k) is 5^k shifted left (asserted below).
// Fact 4 (the scaled value). With k = P - 1 - e, first: p = m * c(k) is exact in 128 bits
//   (below 2^117) and S = p / 2^s, s = 52 - b - q(k), equals T * (1 + r). T lies in
//   [10^(P-1), 2 * 10^P) by fact 2, so 1/2 < S < 2^58 and, as 2^115 <= p < 2^117, s lies in
//   [58, 117]: n = floor(S) = p >> s and the fraction f = p mod 2^s are exact integers.
// Fact 5 (the guard). |p - T * 2^s| = T * 2^s * |r| <= p * 2^-64 * (1 + 2^-63) < d, with
//   d = floor(p / 2^64) + 2 (and d = 0 where r = 0). With h = 2^(s-1), the fraction of T
//   is below a half when f + d <= h and above it when f >= h + d (T may then reach n + 1,
//   still rounding to n + 1, as d is far below h); where r = 0 the comparison of f with h is
//   exact and f = h is a tie, rounded to the even neighbour. Every other case, within d of
//   a half, is left to the exact conversion: with P = 6, d / 2^s < 2^-43 while one unit in
//   the last place of v is at least 2^-33 of a unit of T, so that happens only for a T that
//   is exactly a half, such as the integer 1234565.
// Fact 6 (the correction of e). When n >= 10^P, S >= 10^P and T > 10^P - 2^-4 (fact 5), so
//   either E = e + 1, or E = e and T rounds up to 10^P: both times the digits are those of
//   round(T / 10), so k - 1 is taken instead, and the product and guard are done again
//   (facts 4 and 5 hold there as T / 10 lies in [10^(P-1) - 2^-4, 2 * 10^(P-1))). The
//   exponent is then e + 1, and round(T / 10) <= 2 * 10^(P-1) < 10^P needs no carry.
// Fact 7 (the carry). Otherwise n < 10^P and E = e, or E = e + 1 with T < 10^P + 2^-4;
//   round(T) is at most 10^P, and exactly 10^P (a value such as 9.999995 at six digits, or
//   T just above 10^P) is the digits 10^(P-1) with the exponent e + 1.
// The table covers every k these steps use: e lies in [-324, 307], so k in [-308, 340].

using detail::kMaxPower;
using detail::kMinPower;

namespace power {

constexpr std::uint64_t significand(int k) {
  return detail::kPowerSignificands[static_cast<std::size_t>(k - kMinPower)];
}
constexpr int exponent(int k) {
  return detail::kPowerExponents[static_cast<std::size_t>(k - kMinPower)];
}
// floor(log2(10^j)) for j from -324 to 324: from the table, as 10^j is never a power of two
// for j != 0, floor(log2(10^-j)) = -floor(log2(10^j)) - 1.
constexpr int floorLog2(int j) {
  return j >= kMinPower ? exponent(j) + 63 : -(exponent(-j) + 63) - 1;
}

}  // namespace power

constexpr int kMaxBinaryExponent = 1023;
constexpr int kMinBinaryExponent = -1074;  // the smallest subnormal, 2^-1074

// Fact 2's estimate.
constexpr int floorLog10OfPowerOfTwo(int b) { return (b * 78913) >> 18; }

constexpr bool estimateHoldsEverywhere() {
  for (int b = kMinBinaryExponent; b <= kMaxBinaryExponent; ++b) {
    const int e = floorLog10OfPowerOfTwo(b);
    // 10^e <= 2^b, and 2^b < 10^(e + 1), by the binary exponents of the powers of ten.
    const bool below = e == 0 ? b >= 0 : power::floorLog2(e) < b;
    const bool above = e + 1 == 0 ? b < 0 : b <= power::floorLog2(e + 1);
    if (!below || !above) {
      return false;
    }
  }
  return true;
}
static_assert(estimateHoldsEverywhere(), "fact 2");

constexpr bool exactPowersAreExact() {
  std::uint64_t five = 1;  // 5^k
  for (int k = 0; k <= 27; five *= 5, ++k) {
    const int shift = std::countl_zero(five);
    if (power::significand(k) != five << static_cast<unsigned>(shift) ||
        power::exponent(k) != k - shift) {
      return false;
    }
  }
  return true;
}
static_assert(exactPowersAreExact(), "fact 3: c(k) = 5^k shifted, for k from 0 to 27");

constexpr bool significandsAreNormal() {
  for (int k = kMinPower; k <= kMaxPower; ++k) {
    if (power::significand(k) >> 63U != 1U) {
      return false;
    }
  }
  return true;
}
static_assert(significandsAreNormal(), "fact 3: every c(k) is in [2^63, 2^64)");

constexpr int kMaxFastPrecision = kMaxPrecision;
static_assert(floorLog10OfPowerOfTwo(kMinBinaryExponent) == -324 &&
                  floorLog10OfPowerOfTwo(kMaxBinaryExponent) == 307,
              "fact 2: the range of e");
static_assert(kMinPower <= 1 - 1 - 307 - 1 && kMaxFastPrecision - 1 + 324 <= kMaxPower,
              "the table covers every k");

constexpr std::array<std::uint64_t, kMaxPrecision + 2> kTens = [] {
  std::array<std::uint64_t, kMaxPrecision + 2> tens{};
  std::uint64_t ten = 1;
  for (std::uint64_t& t : tens) {
    t = ten;
    ten *= 10;
  }
  return tens;
}();
static_assert(2 * kTens[kMaxPrecision] < std::numeric_limits<std::uint64_t>::max() / 2,
              "fact 1: 2 * 10^17 fits in 64 bits");

__extension__ using Uint128 = unsigned __int128;

struct Product {
  Uint128 p = 0;
  int s = 0;
};

// Fact 4: m * c(k) and its shift.
Product scale(std::uint64_t m, int b, int k) {
  return {static_cast<Uint128>(m) * power::significand(k), 52 - b - power::exponent(k)};
}

// Sets digits to the value rounded to precision digits and exponent to its decimal
// exponent, with the facts above; returns false, leaving them, where fact 5's guard
// cannot decide.
bool roundByScaling(double magnitude, int precision, std::uint64_t& digits, int& exponent) {
  const auto bits = std::bit_cast<std::uint64_t>(magnitude);
  constexpr std::uint64_t kHidden = std::uint64_t{1} << 52U;
  std::uint64_t m = bits & (kHidden - 1);
  const auto biased = static_cast<int>(bits >> 52U);
  int b = biased - 1023;
  if (biased == 0) {  // subnormal: m * 2^-1074, shifted up to [2^52, 2^53)
    const int shift = std::countl_zero(m) - 11;
    m <<= static_cast<unsigned>(shift);
    b = -1022 - shift;
  } else {
    m |= kHidden;
  }
  const std::uint64_t high = kTens[static_cast<std::size_t>(precision)];
  int e = floorLog10OfPowerOfTwo(b);
  int k = precision - 1 - e;
  Product product = scale(m, b, k);
  if (static_cast<std::uint64_t>(product.p >> static_cast<unsigned>(product.s)) >= high) {
    ++e;  // fact 6
    --k;
    product = scale(m, b, k);
  }
  const auto s = static_cast<unsigned>(product.s);
  const Uint128 p = product.p;
  auto n = static_cast<std::uint64_t>(p >> s);
  const Uint128 f = p & ((Uint128{1} << s) - 1);
  const Uint128 h = Uint128{1} << (s - 1);
  bool up = false;
  if (k >= 0 && k <= 27) {  // fact 5, r = 0: exact, ties to even
    up = f > h || (f == h && (n & 1U) != 0);
  } else {
    const Uint128 d = (p >> 64U) + 2;
    if (f + d <= h) {
      up = false;
    } else if (f >= h + d) {
      up = true;
    } else {
      return false;
    }
  }
  n += up ? 1U : 0U;
  if (n == high) {  // fact 7
    n = kTens[static_cast<std::size_t>(precision - 1)];
    ++e;
  }
  digits = n;
  exponent = e;
  return true;
}

// "00" to "99".
constexpr std::array<char, 200> kPairs = [] {
  std::array<char, 200> pairs{};
  for (std::size_t i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// Writes the count lowest decimal digits of value, most significant first, ending at end.
void writeDigits(char* end, std::uint64_t value, std::size_t count) {
  for (; count >= 2; count -= 2, value /= 100) {
    end -= 2;
    std::memcpy(end, kPairs.data() + 2 * (value % 100), 2);
  }
  if (count == 1) {
    *--end = static_cast<char>('0' + value % 10);
  }
}

}  // namespace

char* formatG(char* out, double value, int precision) {
  if (std::isnan(value)) {
    return copy(out, "nan", 3);
  }
  if (std::isinf(value)) {
    return value < 0 ? copy(out, "-inf", 4) : copy(out, "inf", 3);
  }
  precision = std::clamp(precision, 1, kMaxPrecision);

  // std::to_chars rounds correctly and ignores the locale. The rounded digits and their
  // decimal exponent pick the form, as in "%g".
  Decimal decimal;
  std::uint64_t scaledDigits = 0;
  int scaledExponent = 0;
  if (value == 0) {
    decimal.negative = std::signbit(value);
    std::fill_n(decimal.digits.begin(), precision, '0');
  } else if (roundByScaling(std::abs(value), precision, scaledDigits, scaledExponent)) {
    decimal.negative = value < 0;
    decimal.exponent = scaledExponent;
    writeDigits(decimal.digits.data() + precision, scaledDigits,
                static_cast<std::size_t>(precision));
  } else {
    roundExactly(value, precision, decimal);
  }
  if (decimal.negative) {
    *out++ = '-';
  }
  const auto& digits = decimal.digits;
  const int exponent = decimal.exponent;

  // The digits without their trailing zeros; a value of zero keeps one digit.
  auto kept = static_cast<std::size_t>(precision);
  while (kept > 1 && digits[kept - 1] == '0') {
    --kept;
  }

  if (exponent < -4 || exponent >= precision) {
    *out++ = digits[0];
    if (kept > 1) {
      *out++ = '.';
      out = copy(out, digits.data() + 1, kept - 1);
    }
    *out++ = 'e';
    *out++ = exponent < 0 ? '-' : '+';
    // A double's decimal exponent lies within -324 .. 308: always three digits.
    for (int i = kExponentDigits - 1, rest = std::abs(exponent); i >= 0; --i, rest /= 10) {
      out[i] = static_cast<char>('0' + rest % 10);
    }
    return out + kExponentDigits;
  }
  if (exponent < 0) {
    // 0.000ddd: the point, then -exponent - 1 zeros before the first significant digit.
    *out++ = '0';
    *out++ = '.';
    out = std::fill_n(out, -exponent - 1, '0');
    return copy(out, digits.data(), kept);
  }
  // The integer part takes exponent + 1 digits, all of them among the shown ones.
  const auto integerDigits = static_cast<std::size_t>(exponent) + 1;
  out = copy(out, digits.data(), integerDigits);
  if (kept > integerDigits) {
    *out++ = '.';
    out = copy(out, digits.data() + integerDigits, kept - integerDigits);
  }
  return out;
}

int roundTripPrecision(double value) {
  if (!std::isfinite(value)) {
    return kDefaultPrecision;
  }
  // The shortest text that reads back has D significant digits, so no fewer than D can do;
  // but the nearest D-digit decimal, which "%.Dg" prints, may still miss where the double's
  // rounding interval is lopsided (at a power of two), so each count is tried in turn.
  std::array<char, 40> buffer{};
  char* const first = buffer.data();
  char* const last = first + buffer.size();
  const char* end = std::to_chars(first, last, value, std::chars_format::scientific).ptr;
  const char* const mantissaEnd = std::find(static_cast<const char*>(first), end, 'e');
  int precision = 0;
  for (const char* p = first; p < mantissaEnd; ++p) {
    precision += (*p >= '0' && *p <= '9') ? 1 : 0;
  }
  for (; precision < kMaxPrecision; ++precision) {
    end = std::to_chars(first, last, value, std::chars_format::scientific, precision - 1).ptr;
    double back = 0.0;
    std::from_chars(first, end, back);
    if (std::bit_cast<std::uint64_t>(back) == std::bit_cast<std::uint64_t>(value)) {
      break;
    }
  }
  return precision;
}

char* formatExact(char* out, double value) {
  return formatG(out, value, std::max(roundTripPrecision(value), kDefaultPrecision));
}

std::string exactText(double value) {
  std::array<char, kMaxNumberChars> buffer{};
  return {buffer.data(), formatExact(buffer.data(), value)};
}

char* formatInt(char* out, std::int64_t value) {
  return std::to_chars(out, out + kMaxNumberChars, value).ptr;
}

void appendInt(std::string& out, int value) {
  std::array<char, kMaxNumberChars> buffer{};
  out.append(buffer.data(), formatInt(buffer.data(), value));
}

void appendG(std::string& out, double value) {
  std::array<char, kMaxNumberChars> buffer{};
  out.append(buffer.data(), formatG(buffer.data(), value));
}

void appendRow(std::string& out, int number, std::initializer_list<double> values) {
  appendInt(out, number);
  for (const double value : values) {
    out += ',';
    appendG(out, value);
  }
  out += '\n';
}

}  // namespace platform
