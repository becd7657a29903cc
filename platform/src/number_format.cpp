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

}  // namespace

char* formatG(char* out, double value, int precision) {
  if (std::isnan(value)) {
    return copy(out, "nan", 3);
  }
  if (std::isinf(value)) {
    return value < 0 ? copy(out, "-inf", 4) : copy(out, "inf", 3);
  }
  precision = std::clamp(precision, 1, kMaxPrecision);

  // std::to_chars rounds correctly and ignores the locale. Its scientific form with
  // precision - 1 fraction digits, "[-]d.dddde[+-]dd", holds exactly the digits "%g" shows
  // and the decimal exponent of the rounded value, which picks the form.
  std::array<char, 40> buffer{};
  const char* const end =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                    std::chars_format::scientific, precision - 1)
          .ptr;
  const char* text = buffer.data();
  if (*text == '-') {
    *out++ = '-';
    ++text;
  }
  std::array<char, kMaxPrecision> digits{};
  digits[0] = text[0];
  const char* e = text + 1;
  if (precision > 1) {
    std::memcpy(digits.data() + 1, text + 2, static_cast<std::size_t>(precision - 1));
    e = text + 1 + precision;  // past the point and the fraction digits
  }
  int exponent = 0;
  for (const char* p = e + 2; p < end; ++p) {
    exponent = exponent * 10 + (*p - '0');
  }
  if (e[1] == '-') {
    exponent = -exponent;
  }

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

std::string shortestText(double value) {
  std::array<char, kMaxNumberChars> buffer{};
  return {buffer.data(), std::to_chars(buffer.data(), buffer.data() + buffer.size(), value).ptr};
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
