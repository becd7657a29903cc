#include "platform/number_format.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>
#include <type_traits>

#include "powers_of_ten.hpp"

namespace spline::platform {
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
// 10^k ~ c(k) * 2^q(k), 2^63 <= c(k) < 2^64. With k = P - 1 - E, T = v * 10^k is the
// exact scaled value, 10^(P-1) <= T < 10^P, and the result is round(T), ties to even:
// the P significant digits of v.
//
// Fact 1 (domain). Every finite v != 0 and every P from 1 to 17. Zero, infinities and NaN
//   are handled before; 10^17 < 2^64, so every integer formed here fits in 64 bits.
// Fact 2 (the decimal exponent). e = floor(b * 78913 / 2^18) equals floor(b * log10(2))
//   for every b from -1074 to 1023 (asserted below against the table's binary exponents),
//   so 10^e <= 2^b <= v < 2^(b + 1) < 2 * 10^(e + 1) and E is e or e + 1: E = e + 1
//   exactly when v >= 10^(e + 1), that is when v is at least the smallest double not below
//   10^(e + 1), which the table holds. So E is exact, with one comparison.
// Fact 3 (the table). c(k) is 10^k / 2^q(k) rounded to the nearest integer, so
//   c(k) = 10^k / 2^q(k) * (1 + r) with |r| <= 2^-64 (half a unit of at least 2^63); r = 0
//   for k from 0 to 27, where c(k) is 5^k shifted left (asserted below).
// Fact 4 (the scaled value). p = m * c(k) is exact in 128 bits, 2^115 <= p < 2^117, and
//   S = p / 2^s, with s = 52 - b - q(k), equals T * (1 + r). As 2^s = p / S, with
//   10^(P-1) * (1 - 2^-64) <= S < 10^P * (1 + 2^-64) and 10^P <= 10^17 < 2^57, s lies in
//   [59, 117]: n = floor(S) = p >> s and the fraction f = p mod 2^s are exact integers.
// Fact 5 (the guard). |p - T * 2^s| = T * 2^s * |r| <= p * 2^-64 * (1 + 2^-63) < d, with
//   d = floor(p / 2^64) + 2 (and d = 0 where r = 0). With h = 2^(s-1), the fraction of T
//   is below a half when f + d <= h and above it when f >= h + d (T may then reach n + 1,
//   still rounding to n + 1, as d is far below h); where r = 0 the comparison of f with h
//   is exact and f = h is a tie, rounded to the even neighbour. Any other case, within d
//   of a half, is left to the exact conversion. At P = 6 that band is d / 2^s < 2^-43 of
//   a unit of T wide on each side, so few values fall in it; an exact half with r != 0,
//   such as the integer 1234565, always does.
// Fact 6 (the usual case in 64 bits). For s >= 66 the high half u = floor(p / 2^64) decides
//   alone: with t = s - 64, n = u >> t; if the low t bits of u are below 2^(t-1) - 1, then
//   f < h - 2^64 <= h - d, and if they are above 2^(t-1), f >= h + 2^64 > h + d (d < 2^54).
//   Only the two values between need fact 5 on all 128 bits. s >= 66 holds for P <= 14.
// Fact 7 (the carry). round(T) is at most 10^P, as T < 10^P (n itself may be 10^P when
//   S >= 10^P > T, with f then far below h); exactly 10^P (a value such as 9.999995 at
//   six digits) is the digits 10^(P-1) with the exponent E + 1.
// Fact 8 (the two passes). A block of values is formatted in two passes: roundFieldsG
//   applies facts 1 to 7 (or the exact conversion where fact 5 cannot decide) to each
//   value and keeps, for each, only the integer round(T) and the exponent, as RoundedG;
//   writeFieldsG then places the text from those alone. The second pass may assume of
//   every finite value's record: digits is 0 (for zero, with any exponent) or lies in
//   [10^(P-1), 10^P) with fact 7's carry already taken, so that it fits the eight
//   characters of writeShort (P = 6 <= 8) and below 2^32; exponent is the E of the rounded
//   value, in [-324, 308] (fact 2 and fact 7), so in 16 bits and three digits; negative
//   is the sign bit of the value, -0 included. Non-finite values are only flagged, and the
//   first pass never touches their digits. The first pass assumes nothing of the second,
//   and each record depends on its own value alone, so the text is the one pass's text,
//   byte for byte, for any size of block and any order of the two passes over blocks.
// The tables cover every index used: e lies in [-324, 307], so the thresholds 10^(e + 1)
//   in [-323, 308] and k = P - 1 - E in [-308, 340] (asserted below).

using detail::kMaxPower;
using detail::kMaxThreshold;
using detail::kMinPower;
using detail::kMinThreshold;

namespace power {

constexpr std::uint64_t significand(int k) {
  return detail::kPowerSignificands[static_cast<std::size_t>(k - kMinPower)];
}
constexpr int exponent(int k) {
  return detail::kPowerExponents[static_cast<std::size_t>(k - kMinPower)];
}
// The smallest double not below 10^j.
constexpr double threshold(int j) {
  return detail::kPowerThresholds[static_cast<std::size_t>(j - kMinThreshold)];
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
static_assert(estimateHoldsEverywhere(), "fact 2: the estimate of the decimal exponent");

// floor(log2(x)) of a positive finite double, from its bits.
constexpr int floorLog2(double x) {
  const auto bits = std::bit_cast<std::uint64_t>(x);
  const auto biased = static_cast<int>(bits >> 52U);
  return biased != 0 ? biased - 1023 : static_cast<int>(std::bit_width(bits)) - 1075;
}

constexpr bool thresholdsAreInOrder() {
  for (int j = kMinThreshold; j <= kMaxThreshold; ++j) {
    // The double just above 10^j lies in its binade, as no 10^j is just below a power of two.
    if (floorLog2(power::threshold(j)) != power::floorLog2(j)) {
      return false;
    }
  }
  return true;
}
static_assert(thresholdsAreInOrder(), "fact 2: each threshold lies in the binade of 10^j");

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

static_assert(floorLog10OfPowerOfTwo(kMinBinaryExponent) == -324 &&
                  floorLog10OfPowerOfTwo(kMaxBinaryExponent) == 307,
              "fact 2: the range of e");
static_assert(kMinThreshold == -324 + 1 && kMaxThreshold == 307 + 1,
              "the thresholds cover every e + 1");
static_assert(kMinPower <= 1 - 1 - (307 + 1) && kMaxPrecision - 1 + 324 <= kMaxPower,
              "the powers cover every k");

constexpr std::array<std::uint64_t, kMaxPrecision + 1> kTens = [] {
  std::array<std::uint64_t, kMaxPrecision + 1> tens{};
  std::uint64_t ten = 1;
  for (std::uint64_t& t : tens) {
    t = ten;
    ten *= 10;
  }
  return tens;
}();
static_assert(kTens[kMaxPrecision] / 10 == kTens[kMaxPrecision - 1], "fact 1: 10^17 fits");

__extension__ using Uint128 = unsigned __int128;

// Fact 5 on all 128 bits: whether T rounds up from n; false, with decided false, where
// the guard cannot tell.
bool roundsUp(Uint128 p, unsigned s, bool exact, std::uint64_t n, bool& decided) {
  const Uint128 f = p & ((Uint128{1} << s) - 1);
  const Uint128 h = Uint128{1} << (s - 1);
  decided = true;
  if (exact) {
    return f > h || (f == h && (n & 1U) != 0);
  }
  const Uint128 d = (p >> 64U) + 2;
  if (f + d <= h) {
    return false;
  }
  if (f >= h + d) {
    return true;
  }
  decided = false;
  return false;
}

// Sets digits to the value rounded to precision digits and exponent to its decimal
// exponent, by the facts above; returns false, leaving them, where fact 5's guard cannot
// decide.
[[gnu::always_inline]] inline bool roundByScaling(double magnitude, int precision,
                                                  std::uint64_t& digits, int& exponent) {
  const auto bits = std::bit_cast<std::uint64_t>(magnitude);
  constexpr std::uint64_t kHidden = std::uint64_t{1} << 52U;
  std::uint64_t m = bits & (kHidden - 1);
  const auto biased = static_cast<int>(bits >> 52U);
  int b = biased - 1023;
  if (biased == 0) [[unlikely]] {  // subnormal: m * 2^-1074, shifted up to [2^52, 2^53)
    const int shift = std::countl_zero(m) - 11;
    m <<= static_cast<unsigned>(shift);
    b = -1022 - shift;
  } else {
    m |= kHidden;
  }
  int e = floorLog10OfPowerOfTwo(b);  // fact 2
  e += magnitude >= power::threshold(e + 1) ? 1 : 0;
  const int k = precision - 1 - e;
  const Uint128 p = static_cast<Uint128>(m) * power::significand(k);  // fact 4
  const auto s = static_cast<unsigned>(52 - b - power::exponent(k));
  std::uint64_t n = 0;
  bool up = false;
  bool decided = false;
  if (s >= 66) {  // fact 6
    const auto u = static_cast<std::uint64_t>(p >> 64U);
    const unsigned t = s - 64;
    n = u >> t;
    const std::uint64_t low = u & ((std::uint64_t{1} << t) - 1);
    const std::uint64_t half = std::uint64_t{1} << (t - 1);
    decided = low + 1 < half || low > half;
    up = low > half;
  }
  if (!decided) [[unlikely]] {  // fact 5
    n = static_cast<std::uint64_t>(p >> s);
    up = roundsUp(p, s, k >= 0 && k <= 27, n, decided);
    if (!decided) {
      return false;
    }
  }
  n += up ? 1U : 0U;
  if (n == kTens[static_cast<std::size_t>(precision)]) [[unlikely]] {  // fact 7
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

void writePair(char* out, std::uint32_t value) {
  std::memcpy(out, kPairs.data() + 2 * std::size_t{value}, 2);
}

// Writes the count lowest decimal digits of value, most significant first, ending at end.
void writeDigits(char* end, std::uint64_t value, std::size_t count) {
  for (; count >= 2; count -= 2, value /= 100) {
    end -= 2;
    writePair(end, static_cast<std::uint32_t>(value % 100));
  }
  if (count == 1) {
    *--end = static_cast<char>('0' + value % 10);
  }
}

// Precisions up to this many digits are written from one 64-bit word of eight digit
// characters, with stores of a fixed size, the default six among them.
constexpr int kShortPrecision = 8;
constexpr std::size_t kWordChars = 8;

constexpr bool laneQuotientsHold() {
  for (std::uint64_t x = 0; x < 10000; ++x) {
    if ((x * 10486) >> 20U != x / 100 || (x < 100 && (x * 103) >> 10U != x / 10)) {
      return false;
    }
  }
  return true;
}
static_assert(laneQuotientsHold(), "the quotients by 100 and by 10 in the lanes");

// Eight characters held as a 64-bit word in the order they have in memory, built and cut
// in registers (characters stored one by one and read back as a word would stall the
// processor's store forwarding).
class CharWord {
 public:
  // The digits of value < 10^8, zero-padded to eight. On a little-endian processor by
  // splitting in all lanes at once: into two halves of four digits (32-bit lanes), each
  // into two of two (16-bit lanes), each into two digits (8-bit lanes). A lane's quotient
  // by 100 is (x * 10486) >> 20 for x < 10^4, and by 10 it is (x * 103) >> 10 for x < 100
  // (both asserted below for every x), and no product leaves its lane:
  // 9999 * 10486 < 2^27 < 2^32, 99 * 103 < 2^14 < 2^16.
  explicit CharWord(std::uint32_t value) {
    if constexpr (kLittle) {
      const std::uint32_t high = value / 10000;
      std::uint64_t word = high | (std::uint64_t{value - high * 10000} << 32U);
      const std::uint64_t hundreds = ((word * 10486) >> 20U) & 0x0000007f0000007fU;
      word = hundreds | ((word - hundreds * 100) << 16U);
      const std::uint64_t tens = ((word * 103) >> 10U) & 0x000f000f000f000fU;
      word = tens | ((word - tens * 10) << 8U);
      word_ = word | 0x3030303030303030U;
    } else {
      std::array<char, kWordChars> text{};
      for (std::size_t i = kWordChars; i-- > 0; value /= 10) {
        text[i] = static_cast<char>('0' + value % 10);
      }
      std::memcpy(&word_, text.data(), kWordChars);
    }
  }

  // Writes the eight characters from the index-th on (the rest zero bytes) at out.
  void store(char* out, int index) const {
    const auto bits = static_cast<unsigned>(8 * index);
    const std::uint64_t rest = kLittle ? word_ >> bits : word_ << bits;
    std::memcpy(out, &rest, kWordChars);
  }

  // How many '0' characters there are before the first other one (8 for zero).
  int leadingZeros() const {
    const std::uint64_t digits = word_ - 0x3030303030303030U;  // each byte its digit
    return (kLittle ? std::countr_zero(digits) : std::countl_zero(digits)) / 8;
  }

  // How many characters there are before the trailing '0' characters.
  int significant() const {
    const std::uint64_t digits = word_ - 0x3030303030303030U;  // each byte its digit
    return static_cast<int>(kWordChars) -
           (kLittle ? std::countl_zero(digits) : std::countr_zero(digits)) / 8;
  }

 private:
  static constexpr bool kLittle = std::endian::native == std::endian::little;
  static_assert(kLittle || std::endian::native == std::endian::big);

  std::uint64_t word_ = 0;
};

// Writes "%g" text for the digits (a precision-digit integer, or 0 for zero) and their
// decimal exponent; precision is at most kShortPrecision. Each store writes eight bytes,
// the unused ones to be overwritten or left beyond the end: the text and its scratch take
// at most 18 of kMaxNumberChars characters.
[[gnu::always_inline]] inline char* writeShort(char* out, std::uint64_t digits, int precision,
                                               int exponent) {
  // The digits left-aligned in eight characters, padded with zeros.
  const CharWord text(static_cast<std::uint32_t>(
      digits * kTens[static_cast<std::size_t>(kShortPrecision - precision)]));
  // The digits kept: without trailing zeros, and at least one (for zero).
  const int kept = std::max(text.significant(), 1);
  if (exponent < -4 || exponent >= precision) {
    text.store(out, 0);
    if (kept > 1) {
      out[1] = '.';
      text.store(out + 2, 1);
      out += kept + 1;
    } else {
      out += 1;
    }
    // A double's decimal exponent lies within -324 .. 308: always three digits.
    const auto magnitude = static_cast<std::uint32_t>(std::abs(exponent));
    out[0] = 'e';
    out[1] = exponent < 0 ? '-' : '+';
    writePair(out + 2, magnitude / 10);
    out[4] = static_cast<char>('0' + magnitude % 10);
    return out + 2 + kExponentDigits;
  }
  if (exponent < 0) {
    // 0.000ddd: the point, then -exponent - 1 zeros before the first significant digit.
    std::memcpy(out, "0.000000", kWordChars);
    out += 1 - exponent;
    text.store(out, 0);
    return out + kept;
  }
  // The integer part takes exponent + 1 digits, all of them among the shown ones.
  const int integerDigits = exponent + 1;
  text.store(out, 0);
  if (kept <= integerDigits) {
    return out + integerDigits;
  }
  out[integerDigits] = '.';
  text.store(out + integerDigits + 1, integerDigits);
  return out + kept + 1;
}

// The digits of a value rounded exactly, for the few values fact 5 leaves.
[[gnu::noinline]] void roundExactly(double value, int precision, std::uint64_t& digits,
                                    int& exponent) {
  Decimal decimal;
  roundExactly(value, precision, decimal);
  digits = 0;
  for (std::size_t i = 0; i < static_cast<std::size_t>(precision); ++i) {
    digits = digits * 10 + static_cast<std::uint64_t>(decimal.digits[i] - '0');
  }
  exponent = decimal.exponent;
}

// "%g" of a finite value with at most kShortPrecision digits; Precision is int, or an
// integral_constant for a copy made for one precision.
template <typename Precision>
[[gnu::always_inline]] inline char* formatShort(char* out, double value, Precision precision) {
  std::uint64_t digits = 0;
  int exponent = 0;
  if (value != 0 && !roundByScaling(std::abs(value), precision, digits, exponent)) [[unlikely]] {
    roundExactly(value, precision, digits, exponent);
  }
  *out = '-';
  out += std::signbit(value) ? 1 : 0;
  return writeShort(out, digits, precision, exponent);
}

// "%g" with more than kShortPrecision digits.
char* formatLong(char* out, double value, int precision);

}  // namespace

char* formatG(char* out, double value, int precision) {
  if (std::isnan(value)) {
    return copy(out, "nan", 3);
  }
  if (std::isinf(value)) {
    return value < 0 ? copy(out, "-inf", 4) : copy(out, "inf", 3);
  }
  if (precision == kDefaultPrecision) {  // the report's numbers: a copy made for six digits
    return formatShort(out, value, std::integral_constant<int, kDefaultPrecision>{});
  }
  precision = std::clamp(precision, 1, kMaxPrecision);
  if (precision <= kShortPrecision) {
    return formatShort(out, value, precision);
  }
  return formatLong(out, value, precision);
}

void roundFieldsG(std::span<const double> values, RoundedG* rounded) {
  static_assert(kTens[kDefaultPrecision] <= std::numeric_limits<std::uint32_t>::max(),
                "fact 8: six digits fit in 32 bits");
  for (std::size_t i = 0; i < values.size(); ++i) {
    const double value = values[i];
    RoundedG record;
    record.negative = std::signbit(value);
    if (!std::isfinite(value)) [[unlikely]] {
      record.kind = std::isnan(value) ? RoundedG::nan : RoundedG::infinite;
    } else if (value != 0) {
      std::uint64_t digits = 0;
      int exponent = 0;
      if (!roundByScaling(std::abs(value), kDefaultPrecision, digits, exponent)) [[unlikely]] {
        roundExactly(value, kDefaultPrecision, digits, exponent);
      }
      record.digits = static_cast<std::uint32_t>(digits);
      record.exponent = static_cast<std::int16_t>(exponent);
    }
    rounded[i] = record;
  }
}

char* writeFieldsG(char* out, std::span<const RoundedG> rounded) {
  for (const RoundedG& record : rounded) {
    *out++ = ',';
    if (record.kind != RoundedG::finite) [[unlikely]] {
      out = record.kind == RoundedG::nan ? copy(out, "nan", 3)
            : record.negative            ? copy(out, "-inf", 4)
                                         : copy(out, "inf", 3);
      continue;
    }
    *out = '-';
    out += record.negative ? 1 : 0;
    out = writeShort(out, record.digits, kDefaultPrecision, record.exponent);
  }
  return out;
}

char* formatFieldsG(char* out, std::span<const double> values) {
  // The two passes, over a few values at a time.
  constexpr std::size_t kPass = 16;
  std::array<RoundedG, kPass> rounded;
  for (std::size_t first = 0; first < values.size(); first += kPass) {
    const std::span<const double> part =
        values.subspan(first, std::min(kPass, values.size() - first));
    roundFieldsG(part, rounded.data());
    out = writeFieldsG(out, {rounded.data(), part.size()});
  }
  return out;
}

namespace {

char* formatLong(char* out, double value, int precision) {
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

}  // namespace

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
  constexpr std::int64_t kEightDigits = 100000000;
  if (value > 0 && value < kEightDigits) {  // a row number: from one word, without its
    const CharWord text(static_cast<std::uint32_t>(value));  // leading zeros
    const int leading = text.leadingZeros();
    text.store(out, leading);
    return out + kShortPrecision - leading;
  }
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

}  // namespace spline::platform
