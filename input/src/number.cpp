/*
 * Turns a field's text into a double or a status that tells why it is none, and words the refusals
 * built from such a status. Reading hands the text to std::from_chars first and walks the number
 * form by hand only when that does not settle it; text with decimal commas is rewritten with a
 * point and takes the same path. The functions that word a refusal pass the offending text through
 * quote, so that its raw bytes do not reach the message. Nothing is kept between calls.
 */
#include "input/number.hpp"

#include <charconv>
#include <cstddef>
#include <optional>
#include <string>
#include <system_error>

#include "platform/escape.hpp"

namespace input {
namespace {

// Counted in bytes of the text before escaping, so the quoted result can be longer.
constexpr std::size_t kQuotedLength = 40;

// Compared directly, so the locale plays no part and a negative char is simply no digit.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Only text is lowered: word must already be in lower case, or it can't match.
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

// Takes off one sign at most: "--inf" keeps a '-' and so matches no word.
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
  // Counts digits on both sides of the point, so "5." and ".5" pass while "." and "" fail.
  std::size_t digits = 0;
  for (; i < n && isDigit(text[i]); ++i, ++digits) {
    if (text[i] != '0') {
      seenNonZero = true;
    }
    // Leading zeros don't count: "0012" gives a magnitude of 2.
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
          // Each zero between the point and the first non-zero digit lowers it: "0.001" gives -2.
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
  // The written exponent alone would not do: "0.001e400" gives -2 + 400 = 398 and is too large,
  // while "12.5e-400" gives 2 - 400 = -398 and is too small. It is also true of ordinary values
  // such as 0.5, so it means something only once the conversion is out of range.
  tiny = magnitude + exponent <= 0;
  // Text left over, as in "1.5x", is refused here, after tiny has been set.
  return i == n;
}

}  // namespace

Number readNumber(std::string_view text) {
  // The usual case first: std::from_chars reads all of a text that starts with a digit or a
  // point (after a sign). What it reads in full is of the number form; anything else (a
  // word, a second sign, an exponent without digits, an out-of-range value) goes on to the
  // checks below, which say what is wrong.
  const bool plus = !text.empty() && text.front() == '+';
  const std::string_view body = plus ? text.substr(1) : text;
  // A '-' is skipped only when no '+' was dropped; otherwise "+-5" would be read as -5.
  const std::size_t first = !plus && !body.empty() && body.front() == '-' ? 1 : 0;
  // Keeps "inf" and "nan" from std::from_chars, which would accept them as values.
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
    // The form holds digits only, so the words for infinity and NaN end up here and get their own
    // status.
    return {isNonFiniteWord(text) ? NumberStatus::notFinite : NumberStatus::notANumber};
  }
  // std::from_chars takes no leading '+'.
  if (text.front() == '+') {
    text.remove_prefix(1);
  }
  double value = 0.0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  // std::from_chars reports too large and too small by the same error and leaves value unchanged,
  // so tiny has to tell them apart.
  if (result.ec == std::errc::result_out_of_range) {
    return {tiny ? NumberStatus::underflow : NumberStatus::overflow};
  }
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) {
    return {NumberStatus::notANumber};  // not reached for the form checked above
  }
  return {NumberStatus::ok, value};
}

// A guess from the first character, not a check: "-abc" and "2020-01-15" pass too. Only the
// non-finite words are compared whole.
bool looksNumeric(std::string_view text) {
  if (text.empty()) {
    return false;
  }
  const char c = text.front();
  return isDigit(c) || c == '+' || c == '-' || c == '.' || isNonFiniteWord(text);
}

// Returns the refusal in pieces, so that an option it suggests stays apart from the words until
// spelled turns it into text, as describeRefusal does.
Reason refusalOf(std::string_view name, std::string_view text, NumberStatus status) {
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
    case NumberStatus::pointWithDecimalComma:
      // The middle piece has no words of its own; it marks where the option's spelling goes in the
      // sentence.
      return {{reason + " is not a number: " + quote(text) + " (with ", std::nullopt},
              {"", Suggestion{Option::decimalComma, {}}},
              {", a '.' is not allowed: it may separate thousands)", std::nullopt}};
    case NumberStatus::ok:
    case NumberStatus::notANumber:
      reason += " is not a number: ";
      break;
  }
  return {{reason + quote(text), std::nullopt}};
}

std::string describeRefusal(std::string_view name, std::string_view text, NumberStatus status) {
  return spelled(refusalOf(name, text, status), optionSpelling);
}

std::string describeTimeRefusal(std::string_view name, std::string_view text,
                                spline::platform::TimeStatus status) {
  using spline::platform::TimeStatus;
  std::string_view why;
  switch (status) {
    case TimeStatus::yearOnly:
      why = "a year alone is a number; write its first day, YYYY-01-01";
      break;
    case TimeStatus::month:
      why = "no such month";
      break;
    case TimeStatus::day:
      why = "its month has no such day";
      break;
    case TimeStatus::hour:
      why = "the hour is not 00 to 23";
      break;
    case TimeStatus::minute:
      why = "the minute is not 00 to 59";
      break;
    case TimeStatus::second:
      why = "the second is not 00 to 59; POSIX time has no leap seconds";
      break;
    case TimeStatus::offset:
      why = "the zone's offset is not +HH:MM or -HH:MM with HH to 23 and MM to 59";
      break;
    case TimeStatus::quarter:
      why = "the quarter is not 1 to 4";
      break;
    // No single part of the text is to blame here, so the message lists the accepted forms instead
    // of a reason.
    case TimeStatus::ok:
    case TimeStatus::notATime:
      return std::string(name) + " is not a date or time: " + quote(text) + " (the forms are " +
             std::string(spline::platform::kTimeForms) + ")";
  }
  return std::string(name) + " is not a date or time: " + quote(text) + " (" + std::string(why) +
         ")";
}

std::string describePatternRefusal(std::string_view name, std::string_view text,
                                   std::string_view pattern) {
  std::string words(name);
  words += " is not a date of the form ";
  words += quote(pattern);
  words += ": ";
  words += quote(text);
  words += " (";
  words += spline::platform::whyNotOfPattern(text, pattern);
  words += ")";
  return words;
}

std::string quote(std::string_view text) {
  std::string out = "'";
  const bool shortened = text.size() > kQuotedLength;
  for (const char c : text.substr(0, kQuotedLength)) {
    const auto byte = static_cast<unsigned char>(c);
    // The backslash is escaped as well, so that one in the text can't be taken for the start of an
    // escape. Bytes beyond ASCII are escaped one by one, so a cut inside a UTF-8 character does no
    // harm.
    if (byte >= 0x20 && byte < 0x7f && c != '\\') {
      out += c;
    } else {
      spline::platform::appendByteEscape(out, byte);
    }
  }
  // The dots stand outside the closing quote, so they don't read as part of the text.
  out += shortened ? "'..." : "'";
  return out;
}

// A text with a point never yields a value, even "1.5"; the point only decides which refusal it
// gets.
Number readNumberWithDecimalComma(std::string_view text) {
  // A point is no decimal sign here; it could be one of thousands ("1.234,5").
  if (text.find('.') != std::string_view::npos) {
    std::string withoutPoints;
    for (const char c : text) {
      if (c != '.') {
        withoutPoints += c;
      }
    }
    // Goes one level deep at most, as no point is left: "1.234,5" is tried as "1234,5", reads as
    // 1234.5 and so gets pointWithDecimalComma.
    const NumberStatus without = readNumberWithDecimalComma(withoutPoints).status;
    // Overflow and underflow count as numbers here, since their form is right.
    const bool numberButForPoints =
        without != NumberStatus::notANumber && without != NumberStatus::notFinite;
    return {numberButForPoints ? NumberStatus::pointWithDecimalComma : NumberStatus::notANumber};
  }
  const std::size_t comma = text.find(',');
  if (comma == std::string_view::npos) {
    return readNumber(text);
  }
  std::string pointed(text);
  pointed[comma] = '.';  // a second comma stays, and the text is then no number
  return readNumber(pointed);
}

}  // namespace input
