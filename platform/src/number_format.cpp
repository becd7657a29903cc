#include "platform/number_format.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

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

// The same by one scaling in double arithmetic, when that is sure to agree; returns false
// when not. With k = precision - 1 - (the decimal exponent of value), value * 10^k (or
// value / 10^-k) is a single rounding of the exact product m, as 10^|k| <= 10^22 is itself
// exact. Rounding is monotonic, so the computed product lies on the same side of every
// half-integer as m, unless it is within an ulp of one; only there is the exact digit
// string needed.
bool roundByScaling(double value, int precision, Decimal& decimal) {
  constexpr int kFastPrecision = 9;  // the scaled value stays below 2^30
  constexpr int kMaxExactPower = 22;
  static constexpr std::array<double, kMaxExactPower + 1> kPowers{
      1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
      1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  if (precision > kFastPrecision || !std::isnormal(value)) {
    return false;
  }
  const double magnitude = std::abs(value);
  const double low = kPowers[static_cast<std::size_t>(precision - 1)];  // 10^(precision-1)
  const double high = kPowers[static_cast<std::size_t>(precision)];
  // The decimal exponent from the binary one, perhaps one too small or too large:
  // floor(e2 log10(2)), with log10(2) ~ 78913 / 2^18.
  const int binaryExponent =
      static_cast<int>((std::bit_cast<std::uint64_t>(magnitude) >> 52U) & 0x7ffU) - 1023;
  int exponent = (binaryExponent * 78913) >> 18;
  double scaled = 0.0;
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int k = precision - 1 - exponent;
    if (k > kMaxExactPower || k < -kMaxExactPower) {
      return false;
    }
    scaled = k >= 0 ? magnitude * kPowers[static_cast<std::size_t>(k)]
                    : magnitude / kPowers[static_cast<std::size_t>(-k)];
    if (scaled >= high) {
      ++exponent;
    } else if (scaled < low) {
      --exponent;
    } else {
      break;
    }
  }
  if (scaled < low || scaled >= high) {
    return false;
  }
  const auto truncated = static_cast<std::uint64_t>(scaled);        // scaled is positive
  const double fraction = scaled - static_cast<double>(truncated);  // exact
  if (std::abs(fraction - 0.5) <= scaled * 0x1p-50) {
    return false;  // too near a half: only the exact value tells which way it rounds
  }
  std::uint64_t digits = truncated + (fraction > 0.5 ? 1U : 0U);
  if (static_cast<double>(digits) == high) {  // 9.99...5 rounded up to the next power
    digits /= 10;
    ++exponent;
  }
  decimal.negative = std::signbit(value);
  decimal.exponent = exponent;
  for (int i = precision - 1; i >= 0; --i, digits /= 10) {
    decimal.digits[static_cast<std::size_t>(i)] = static_cast<char>('0' + digits % 10);
  }
  return true;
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
  if (!roundByScaling(value, precision, decimal)) {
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
