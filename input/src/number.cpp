#include "input/number.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <system_error>

#include "platform/number_format.hpp"

namespace input {
namespace {

constexpr std::size_t kQuotedLength = 40;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoringCase(std::string_view text, std::string_view word) {
  if (text.size() != word.size()) {
    return false;
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (lower(text[i]) != word[i]) {
      return false;
    }
  }
  return true;
}

std::string_view withoutSign(std::string_view text) {
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    text.remove_prefix(1);
  }
  return text;
}

bool isNonFiniteWord(std::string_view text) {
  const std::string_view word = withoutSign(text);
  return equalsIgnoringCase(word, "nan") || equalsIgnoringCase(word, "inf") ||
         equalsIgnoringCase(word, "infinity");
}

// Whether text is of the number form; if so, sets tiny when the value's decimal exponent is
// negative (so that an out-of-range result is an underflow, not an overflow).
bool isNumberForm(std::string_view text, bool& tiny) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    ++i;
  }
  // Position of the first non-zero digit relative to the point: digits before it count up.
  long magnitude = 0;
  bool seenNonZero = false;
  std::size_t digits = 0;
  for (; i < n && isDigit(text[i]); ++i, ++digits) {
    if (text[i] != '0') {
      seenNonZero = true;
    }
    if (seenNonZero) {
      ++magnitude;
    }
  }
  if (i < n && text[i] == '.') {
    ++i;
    for (; i < n && isDigit(text[i]); ++i, ++digits) {
      if (!seenNonZero) {
        if (text[i] != '0') {
          seenNonZero = true;
        } else {
          --magnitude;
        }
      }
    }
  }
  if (digits == 0) {
    return false;
  }
  long exponent = 0;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
      negative = text[i] == '-';
      ++i;
    }
    if (i == n || !isDigit(text[i])) {
      return false;
    }
    for (; i < n && isDigit(text[i]); ++i) {
      if (exponent < 100000) {  // far past any double; only the sign matters beyond it
        exponent = exponent * 10 + (text[i] - '0');
      }
    }
    if (negative) {
      exponent = -exponent;
    }
  }
  tiny = magnitude + exponent <= 0;
  return i == n;
}

// The usual number, read in one pass: [+|-] digits [. digits] [(e|E) [+|-] digits] with
// at least one digit before the exponent and at most 19 significant digits, converted by
// platform::nearestDouble. Returns false, leaving value, for any other text and where the
// conversion cannot decide; std::from_chars then reads it.
bool readUsualNumber(std::string_view text, double& value) {
  constexpr int kMaxDigits = 19;        // below 10^19 < 2^64
  constexpr int kExponentCap = 100000;  // far beyond any double; the table range decides
  const char* p = text.data();
  const char* const end = p + text.size();
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  std::uint64_t digits = 0;
  int significant = 0;  // digits from the first non-zero one on
  int fraction = 0;     // digits after the point
  bool any = false;
  for (; p < end && isDigit(*p); ++p, any = true) {
    digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
    significant += (significant > 0 || *p != '0') ? 1 : 0;
    if (significant > kMaxDigits) {
      return false;
    }
  }
  if (p < end && *p == '.') {
    for (++p; p < end && isDigit(*p); ++p, ++fraction, any = true) {
      digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
      significant += (significant > 0 || *p != '0') ? 1 : 0;
      if (significant > kMaxDigits) {
        return false;
      }
    }
  }
  if (!any) {
    return false;
  }
  int exponent = 0;
  if (p < end && (*p == 'e' || *p == 'E')) {
    ++p;
    bool negativeExponent = false;
    if (p < end && (*p == '+' || *p == '-')) {
      negativeExponent = *p == '-';
      ++p;
    }
    if (p == end) {
      return false;
    }
    for (; p < end && isDigit(*p); ++p) {
      exponent = std::min(exponent * 10 + (*p - '0'), kExponentCap);
    }
    exponent = negativeExponent ? -exponent : exponent;
  }
  if (p != end || !platform::nearestDouble(digits, exponent - fraction, value)) {
    return false;
  }
  value = negative ? -value : value;
  return true;
}

}  // namespace

Number readNumber(std::string_view text) {
  double usual = 0.0;
  if (readUsualNumber(text, usual)) {
    return {NumberStatus::ok, usual};
  }
  // The usual case first: std::from_chars reads all of a text that starts with a digit or a
  // point (after a sign). What it reads in full is of the number form; anything else (a
  // word, a second sign, an exponent without digits, an out-of-range value) goes on to the
  // checks below, which say what is wrong.
  const bool plus = !text.empty() && text.front() == '+';
  const std::string_view body = plus ? text.substr(1) : text;
  const std::size_t first = !plus && !body.empty() && body.front() == '-' ? 1 : 0;
  if (body.size() > first && (isDigit(body[first]) || body[first] == '.')) {
    double value = 0.0;
    const char* const end = body.data() + body.size();
    const auto result = std::from_chars(body.data(), end, value);
    if (result.ec == std::errc() && result.ptr == end) {
      return {NumberStatus::ok, value};
    }
  }

  bool tiny = false;
  if (!isNumberForm(text, tiny)) {
    return {isNonFiniteWord(text) ? NumberStatus::notFinite : NumberStatus::notANumber};
  }
  // std::from_chars takes no leading '+'.
  if (text.front() == '+') {
    text.remove_prefix(1);
  }
  double value = 0.0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    return {tiny ? NumberStatus::underflow : NumberStatus::overflow};
  }
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) {
    return {NumberStatus::notANumber};  // not reached for the form checked above
  }
  return {NumberStatus::ok, value};
}

bool looksNumeric(std::string_view text) {
  if (text.empty()) {
    return false;
  }
  const char c = text.front();
  return isDigit(c) || c == '+' || c == '-' || c == '.' || isNonFiniteWord(text);
}

std::string describeRefusal(std::string_view name, std::string_view text, NumberStatus status) {
  std::string reason(name);
  switch (status) {
    case NumberStatus::notFinite:
      reason += " is not a finite number: ";
      break;
    case NumberStatus::overflow:
      reason += " is outside the range of double: ";
      break;
    case NumberStatus::underflow:
      reason += " is too close to zero for a double: ";
      break;
    case NumberStatus::ok:
    case NumberStatus::notANumber:
      reason += " is not a number: ";
      break;
  }
  return reason + quote(text);
}

std::string quote(std::string_view text) {
  std::string out = "'";
  const bool shortened = text.size() > kQuotedLength;
  for (const char c : text.substr(0, kQuotedLength)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f && c != '\\') {
      out += c;
    } else {
      constexpr std::array<char, 16> kHex{'0', '1', '2', '3', '4', '5', '6', '7',
                                          '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
      out += "\\x";
      out += kHex[byte >> 4U];
      out += kHex[byte & 0xfU];
    }
  }
  out += shortened ? "'..." : "'";
  return out;
}

}  // namespace input
