#include "platform/number_format.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <system_error>

namespace platform {
namespace {

constexpr int kSignificantDigits = 6;
constexpr int kMinExponentDigits = 3;

}  // namespace

void appendInt(std::string& out, int value) {
  std::array<char, 16> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  out.append(buffer.data(), result.ptr);
}

void appendG(std::string& out, double value) {
  if (std::isnan(value)) {
    out += "nan";
    return;
  }
  if (std::isinf(value)) {
    out += value < 0 ? "-inf" : "inf";
    return;
  }

  // std::to_chars rounds correctly and ignores the locale. Its scientific form with five
  // fraction digits, "[-]d.ddddde[+-]dd", holds exactly the six digits "%g" shows and the
  // decimal exponent of the rounded value, which picks the form.
  std::array<char, 32> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                    std::chars_format::scientific, kSignificantDigits - 1);
  const std::string_view text(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));

  const bool negative = text.front() == '-';
  const std::size_t first = negative ? 1 : 0;
  const std::size_t ePos = text.find('e');
  std::array<char, kSignificantDigits> digits{};
  digits[0] = text[first];
  for (std::size_t i = 1; i < digits.size(); ++i) {
    digits[i] = text[first + 1 + i];  // skip the decimal point
  }
  int exponent = 0;
  std::from_chars(text.data() + ePos + 2, text.data() + text.size(), exponent);
  if (text[ePos + 1] == '-') {
    exponent = -exponent;
  }

  // The six digits without their trailing zeros; a value of zero keeps one digit.
  std::size_t kept = digits.size();
  while (kept > 1 && digits[kept - 1] == '0') {
    --kept;
  }
  const std::string_view significant(digits.data(), kept);

  if (negative) {
    out += '-';
  }
  if (exponent < -4 || exponent >= kSignificantDigits) {
    out += significant[0];
    if (kept > 1) {
      out += '.';
      out += significant.substr(1);
    }
    out += exponent < 0 ? "e-" : "e+";
    std::array<char, 8> expText{};
    const auto expEnd =
        std::to_chars(expText.data(), expText.data() + expText.size(), std::abs(exponent)).ptr;
    const auto expLength = static_cast<int>(expEnd - expText.data());
    out.append(static_cast<std::size_t>(std::max(0, kMinExponentDigits - expLength)), '0');
    out.append(expText.data(), expEnd);
  } else if (exponent < 0) {
    // 0.000ddd: the point, then -exponent - 1 zeros before the first significant digit.
    out += "0.";
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out += significant;
  } else {
    // The integer part takes exponent + 1 digits, all of them among the six.
    const auto integerDigits = static_cast<std::size_t>(exponent) + 1;
    out += std::string_view(digits.data(), integerDigits);
    if (kept > integerDigits) {
      out += '.';
      out += significant.substr(integerDigits);
    }
  }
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
