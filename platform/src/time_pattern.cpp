// Dates and times in the form of a strptime-like pattern (platform/time_format.hpp): one pass
// over the pattern and the text together, then the values checked against the calendar.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "civil_days.hpp"
#include "platform/time_format.hpp"

namespace spline::platform {
namespace {

using detail::daysFromCivil;
using detail::daysInMonth;
using detail::isLeapYear;

constexpr std::int64_t kSecondsPerDay = 86400;

constexpr std::array<std::string_view, 12> kMonthNames{
    "january", "february", "march",     "april",   "may",      "june",
    "july",    "august",   "september", "october", "november", "december"};

// The fields of a pattern, after its %.
constexpr std::string_view kFieldLetters = "YymbdjHMS";

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether word is name (lower-case) in any case.
bool sameInAnyCase(std::string_view word, std::string_view name) {
  return word.size() == name.size() && std::equal(word.begin(), word.end(), name.begin(),
                                                  [](char c, char n) { return lower(c) == n; });
}

// The month of an English name, in full or its first three letters, in any case; 0 when
// it is none.
int monthNamed(std::string_view word) {
  for (std::size_t m = 0; m < kMonthNames.size(); ++m) {
    const std::string_view name = kMonthNames[m];
    if (sameInAnyCase(word, name) || sameInAnyCase(word, name.substr(0, 3))) {
      return static_cast<int>(m + 1);
    }
  }
  return 0;
}

// What a pattern's field reads, for a message.
std::string_view fieldWords(char letter) {
  switch (letter) {
    case 'Y':
      return "a year of four digits";
    case 'y':
      return "a year of two digits";
    case 'm':
      return "a month of one or two digits";
    case 'b':
      return "a month's name";
    case 'd':
      return "a day of one or two digits";
    case 'j':
      return "a day of the year of one to three digits";
    case 'H':
      return "an hour of one or two digits";
    case 'M':
      return "a minute of one or two digits";
    default:
      return "a second of one or two digits";
  }
}

// The parts one after another, for a message (appended, not added: g++ 12 warns of the
// temporaries of a chain of +).
std::string joined(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (const std::string_view part : parts) {
    text += part;
  }
  return text;
}

// The values a text gives a pattern's fields, as read.
struct Fields {
  int year = 0;
  int month = 1;
  int day = 1;
  int dayOfYear = -1;  // -1 when the pattern has no %j
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// Reads text by pattern into fields; returns an empty text when its form is the pattern's,
// else (with explain; a non-empty text without it) why not.
std::string readForm(std::string_view text, std::string_view pattern, Fields& fields,
                     bool explain) {
  std::size_t t = 0;
  const auto at = [&](std::size_t i) { return joined({"at character ", std::to_string(i + 1)}); };
  for (std::size_t p = 0; p < pattern.size(); ++p) {
    const char c = pattern[p];
    if (c != '%' || (p + 1 < pattern.size() && pattern[p + 1] == '%')) {
      p += c == '%' ? 1 : 0;
      if (t >= text.size() || text[t] != c) {
        if (!explain) {
          return "no";
        }
        const std::string_view quoted(&c, 1);
        return t >= text.size() ? joined({"the text ends where '", quoted, "' is expected"})
                                : joined({at(t), ", '", quoted, "' is expected"});
      }
      ++t;
      continue;
    }
    // A pattern that checkTimePattern refuses reads no text.
    if (p + 1 == pattern.size() || kFieldLetters.find(pattern[p + 1]) == std::string_view::npos) {
      return "the form cannot be read";
    }
    const char letter = pattern[++p];
    if (letter == 'b') {
      std::size_t end = t;
      while (end < text.size() && isLetter(text[end])) {
        ++end;
      }
      const std::string_view word = text.substr(t, end - t);  // letters only: no escapes
      fields.month = monthNamed(word);
      if (fields.month == 0) {
        if (!explain) {
          return "no";
        }
        return word.empty()
                   ? joined({at(t), ", a month's name is expected"})
                   : joined({"'", word, "' is not a month's name (Jan to Dec, or in full)"});
      }
      t = end;
      continue;
    }
    // The digits of a numeric field: exactly four for %Y, else up to its most (two, three
    // for %j), as many as follow, at least one.
    const std::size_t most = letter == 'Y' ? 4 : letter == 'j' ? 3 : 2;
    const std::size_t least = letter == 'Y' ? 4 : 1;
    std::size_t count = 0;
    int value = 0;
    while (count < most && t + count < text.size() && isDigit(text[t + count])) {
      value = value * 10 + (text[t + count] - '0');
      ++count;
    }
    if (count < least) {
      return explain ? joined({at(t), ", %", std::string_view(&pattern[p], 1), " wants ",
                               fieldWords(letter)})
                     : "no";
    }
    t += count;
    switch (letter) {
      case 'Y':
        fields.year = value;
        break;
      case 'y':
        fields.year = value >= 69 ? 1900 + value : 2000 + value;
        break;
      case 'm':
        fields.month = value;
        break;
      case 'd':
        fields.day = value;
        break;
      case 'j':
        fields.dayOfYear = value;
        break;
      case 'H':
        fields.hour = value;
        break;
      case 'M':
        fields.minute = value;
        break;
      default:
        fields.second = value;
        break;
    }
  }
  if (t < text.size()) {
    return explain ? joined({at(t), ", the text goes on after the form"}) : "no";
  }
  return {};
}

// A year of 0000 to 9999, in four digits.
std::string yearText(int year) {
  std::string digits(4, '0');
  for (std::size_t i = 4; i-- > 0 && year > 0; year /= 10) {
    digits[i] = static_cast<char>('0' + year % 10);
  }
  return digits;
}

// The first field whose value does not exist, and why in words (with explain).
TimeStatus checkValues(const Fields& fields, std::string* why) {
  const auto say = [&](TimeStatus status, std::string words) {
    if (why != nullptr) {
      *why = std::move(words);
    }
    return status;
  };
  if (fields.month < 1 || fields.month > 12) {
    return say(TimeStatus::month, "the month is not 1 to 12");
  }
  if (fields.dayOfYear < 0) {
    const int days = daysInMonth(fields.year, fields.month);
    if (fields.day < 1 || fields.day > days) {
      std::string name(kMonthNames[static_cast<std::size_t>(fields.month - 1)]);
      name[0] = static_cast<char>(name[0] - 'a' + 'A');
      return say(TimeStatus::day, fields.day < 1 ? "a day of the month is from 1"
                                                 : name + " " + yearText(fields.year) + " has " +
                                                       std::to_string(days) + " days");
    }
  } else {
    const int days = isLeapYear(fields.year) ? 366 : 365;
    if (fields.dayOfYear < 1) {
      return say(TimeStatus::day, "a day of the year is from 1");
    }
    if (fields.dayOfYear > days) {
      return say(TimeStatus::day, yearText(fields.year) + " has " + std::to_string(days) + " days");
    }
  }
  if (fields.hour > 23) {
    return say(TimeStatus::hour, "the hour is not 0 to 23");
  }
  if (fields.minute > 59) {
    return say(TimeStatus::minute, "the minute is not 0 to 59");
  }
  if (fields.second > 59) {
    return say(TimeStatus::second, "the second is not 0 to 59; POSIX time has no leap seconds");
  }
  return TimeStatus::ok;
}

}  // namespace

Time parseTimeOfPattern(std::string_view text, std::string_view pattern) {
  Fields fields;
  if (!readForm(text, pattern, fields, false).empty()) {
    return {TimeStatus::notATime, 0.0};
  }
  const TimeStatus status = checkValues(fields, nullptr);
  if (status != TimeStatus::ok) {
    return {status, 0.0};
  }
  const std::int64_t days = fields.dayOfYear < 0
                                ? daysFromCivil(fields.year, fields.month, fields.day)
                                : daysFromCivil(fields.year, 1, 1) + fields.dayOfYear - 1;
  const std::int64_t seconds = days * kSecondsPerDay + std::int64_t{fields.hour} * 3600 +
                               std::int64_t{fields.minute} * 60 + fields.second;
  return {TimeStatus::ok, static_cast<double>(seconds)};  // exact: below 2^53
}

std::string whyNotOfPattern(std::string_view text, std::string_view pattern) {
  Fields fields;
  std::string why = readForm(text, pattern, fields, true);
  if (why.empty()) {
    checkValues(fields, &why);
  }
  return why;
}

std::string checkTimePattern(std::string_view pattern) {
  if (pattern.empty()) {
    return "the form is empty";
  }
  std::string seen;  // the field letters found, in order
  for (std::size_t p = 0; p < pattern.size(); ++p) {
    if (pattern[p] != '%') {
      continue;
    }
    if (p + 1 == pattern.size()) {
      return "the form ends with a lone % (%% is a percent sign)";
    }
    const char letter = pattern[++p];
    if (letter == '%') {
      continue;
    }
    if (kFieldLetters.find(letter) == std::string_view::npos) {
      return "'%" + std::string(1, letter) +
             "' is not a field (the fields are %Y, %y, %m, %b, %d, %j, %H, %M, %S and %%)";
    }
    seen += letter;
  }
  const auto has = [&](std::string_view letters) {
    return seen.find_first_of(letters) != std::string::npos;
  };
  const auto count = [&](std::string_view letters) {
    std::size_t n = 0;
    for (const char c : seen) {
      n += letters.find(c) != std::string_view::npos ? 1U : 0U;
    }
    return n;
  };
  constexpr std::array<std::string_view, 7> kParts{"Yy", "mb", "d", "j", "H", "M", "S"};
  constexpr std::array<std::string_view, 7> kPartNames{
      "the year", "the month",  "the day",   "the day of the year",
      "the hour", "the minute", "the second"};
  for (std::size_t i = 0; i < kParts.size(); ++i) {
    if (count(kParts[i]) > 1) {
      return "the form gives " + std::string(kPartNames[i]) + " twice";
    }
  }
  if (!has("Yy")) {
    return "the form has no year (%Y or %y)";
  }
  if (has("j") && has("mbd")) {
    return "%j, the day of the year, does not go with a month or a day of the month";
  }
  if (has("d") && !has("mb")) {
    return "the form has a day of the month (%d) but no month (%m or %b)";
  }
  return {};
}

}  // namespace spline::platform
