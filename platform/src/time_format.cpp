#include "platform/time_format.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <system_error>

#include "civil_days.hpp"
#include "platform/number_format.hpp"

namespace spline::platform {
namespace {

using detail::Civil;
using detail::civilFromDays;
using detail::daysFromCivil;
using detail::daysInMonth;

constexpr std::int64_t kSecondsPerDay = 86400;
// 2^53: below it every whole number of seconds is a double, and a day count an int64.
constexpr double kWholeLimit = 9007199254740992.0;
// Nearer zero than this, a time's shortest fraction may need more than kMaxFractionDigits.
constexpr double kSmallest = 1e-7;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The number that the count digits at text[at] write, when they are all digits.
bool readDigits(std::string_view text, std::size_t at, std::size_t count, int& value) {
  if (at + count > text.size()) {
    return false;
  }
  value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (!isDigit(text[i])) {
      return false;
    }
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

// The double nearest to whole + 0.fraction (fraction its digits after the point), read by
// std::from_chars, which ignores the locale and rounds correctly. A negative whole with a
// fraction is -((-whole - 1) + (1 - 0.fraction)), written as such a decimal.
double compose(std::int64_t whole, std::string_view fraction) {
  while (!fraction.empty() && fraction.back() == '0') {
    fraction.remove_suffix(1);
  }
  if (fraction.empty()) {
    return static_cast<double>(whole);  // exact: |whole| < 2^53
  }
  std::string text;
  text.reserve(fraction.size() + 24);
  if (whole >= 0) {
    text = std::to_string(whole);
    text += '.';
    text += fraction;
  } else {
    text = '-' + std::to_string(-(whole + 1));
    text += '.';
    // 1 - 0.fraction: the last digit (not zero) from 10, every digit before it from 9.
    const std::size_t start = text.size();
    text += fraction;
    for (std::size_t i = start; i + 1 < text.size(); ++i) {
      text[i] = static_cast<char>('9' - text[i] + '0');
    }
    text.back() = static_cast<char>('9' - text.back() + '0' + 1);
  }
  double value = 0.0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

Time refused(TimeStatus status) { return {status, 0.0}; }

// hh:mm after at, for an offset ("+05:30") or "+0530".
bool readOffset(std::string_view text, std::size_t at, int& hours, int& minutes) {
  if (!readDigits(text, at, 2, hours)) {
    return false;
  }
  const std::size_t rest = text.size() - at - 2;
  if (rest == 3 && text[at + 2] == ':') {
    return readDigits(text, at + 3, 2, minutes);
  }
  return rest == 2 && readDigits(text, at + 2, 2, minutes);
}

// The time of day after the date, from at: HH:MM[:SS[.fraction]][zone]. Adds its seconds to
// whole (the offset taken off) and sets fraction; returns why not, if not.
TimeStatus readTimeOfDay(std::string_view text, std::size_t at, std::int64_t& whole,
                         std::string_view& fraction) {
  int hour = 0;
  int minute = 0;
  int second = 0;
  if (!readDigits(text, at, 2, hour) || at + 2 >= text.size() || text[at + 2] != ':' ||
      !readDigits(text, at + 3, 2, minute)) {
    return TimeStatus::notATime;
  }
  std::size_t i = at + 5;
  if (i < text.size() && text[i] == ':') {
    if (!readDigits(text, i + 1, 2, second)) {
      return TimeStatus::notATime;
    }
    i += 3;
    if (i < text.size() && text[i] == '.') {
      const std::size_t start = i + 1;
      i = start;
      while (i < text.size() && isDigit(text[i])) {
        ++i;
      }
      if (i == start) {
        return TimeStatus::notATime;
      }
      fraction = text.substr(start, i - start);
    }
  }
  std::int64_t offset = 0;  // of the zone, in seconds east of UTC
  if (i < text.size()) {
    const char zone = text[i];
    if ((zone == 'Z' || zone == 'z') && i + 1 == text.size()) {
      offset = 0;
    } else if (zone == '+' || zone == '-') {
      int hours = 0;
      int minutes = 0;
      if (!readOffset(text, i + 1, hours, minutes)) {
        return TimeStatus::notATime;
      }
      if (hours > 23 || minutes > 59) {
        return TimeStatus::offset;
      }
      offset = (zone == '-' ? -1 : 1) * (std::int64_t{hours} * 3600 + std::int64_t{minutes} * 60);
    } else {
      return TimeStatus::notATime;
    }
  }
  if (hour > 23) {
    return TimeStatus::hour;
  }
  if (minute > 59) {
    return TimeStatus::minute;
  }
  if (second > 59) {
    return TimeStatus::second;
  }
  // The local time less the zone's offset is UTC.
  whole += std::int64_t{hour} * 3600 + std::int64_t{minute} * 60 + second - offset;
  return TimeStatus::ok;
}

char* writeDigits(char* out, std::int64_t value, int width) {
  std::array<char, 24> digits{};
  int count = 0;
  do {
    digits[static_cast<std::size_t>(count++)] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  for (int i = count; i < width; ++i) {
    *out++ = '0';
  }
  while (count > 0) {
    *out++ = digits[static_cast<std::size_t>(--count)];
  }
  return out;
}

}  // namespace

Time parseTime(std::string_view text) {
  int year = 0;
  if (!readDigits(text, 0, 4, year)) {
    return refused(TimeStatus::notATime);
  }
  if (text.size() == 4) {
    return refused(TimeStatus::yearOnly);
  }
  int month = 1;
  int day = 1;
  if (text[4] == 'Q' || text[4] == 'q') {
    int quarter = 0;
    if (text.size() != 6 || !readDigits(text, 5, 1, quarter)) {
      return refused(TimeStatus::notATime);
    }
    if (quarter < 1 || quarter > 4) {
      return refused(TimeStatus::quarter);
    }
    month = 3 * (quarter - 1) + 1;
    return {TimeStatus::ok, static_cast<double>(daysFromCivil(year, month, 1) * kSecondsPerDay)};
  }
  if (text[4] != '-' || !readDigits(text, 5, 2, month)) {
    return refused(TimeStatus::notATime);
  }
  const bool monthOnly = text.size() == 7;
  if (!monthOnly && (text.size() < 10 || text[7] != '-' || !readDigits(text, 8, 2, day))) {
    return refused(TimeStatus::notATime);
  }
  std::int64_t whole = 0;
  std::string_view fraction;
  if (text.size() > 10) {
    const char between = text[10];
    if (between != 'T' && between != 't' && between != ' ') {
      return refused(TimeStatus::notATime);
    }
    const TimeStatus status = readTimeOfDay(text, 11, whole, fraction);
    if (status != TimeStatus::ok) {
      return refused(status);
    }
  }
  if (month < 1 || month > 12) {
    return refused(TimeStatus::month);
  }
  if (day < 1 || day > daysInMonth(year, month)) {
    return refused(TimeStatus::day);
  }
  whole += daysFromCivil(year, month, day) * kSecondsPerDay;
  return {TimeStatus::ok, compose(whole, fraction)};
}

Time parseJoinedTime(std::string_view first, std::string_view second) {
  int year = 0;
  const bool quarter =
      first.size() == 4 && readDigits(first, 0, 4, year) &&
      ((second.size() == 2 && (second[0] == 'Q' || second[0] == 'q') && isDigit(second[1])) ||
       (second.size() == 1 && isDigit(second[0])));
  std::string text(first);
  text += quarter ? 'Q' : ' ';
  text += quarter ? second.substr(second.size() - 1) : second;
  return parseTime(text);
}

std::optional<double> parseDuration(std::string_view text) {
  struct Unit {
    std::string_view name;
    int seconds;
  };
  constexpr std::array<Unit, 5> kUnits{{{"min", 60},
                                        {"s", 1},
                                        {"h", 3600},
                                        {"d", static_cast<int>(kSecondsPerDay)},
                                        {"w", static_cast<int>(7 * kSecondsPerDay)}}};
  std::size_t end = 0;
  while (end < text.size() && (isDigit(text[end]) || text[end] == '.')) {
    ++end;
  }
  const std::string_view number = text.substr(0, end);
  const std::string_view unitName = text.substr(end);
  const Unit* unit = nullptr;
  for (const Unit& candidate : kUnits) {
    if (unitName == candidate.name) {
      unit = &candidate;
    }
  }
  const std::size_t point = number.find('.');
  if (unit == nullptr || number.empty() || number == "." ||
      (point != std::string_view::npos && number.find('.', point + 1) != std::string_view::npos)) {
    return std::nullopt;
  }
  // The number's digits, times the unit's seconds in exact decimal arithmetic (a digit at a
  // time from the last, with its carry), then read with the point where it was.
  std::string digits;
  for (const char c : number) {
    if (c != '.') {
      digits += c;
    }
  }
  const std::size_t fractionDigits =
      point == std::string_view::npos ? 0 : number.size() - point - 1;
  std::string product(digits.size(), '0');
  std::int64_t carry = 0;
  for (std::size_t i = digits.size(); i-- > 0;) {
    const std::int64_t v = std::int64_t{digits[i] - '0'} * unit->seconds + carry;
    product[i] = static_cast<char>('0' + v % 10);
    carry = v / 10;
  }
  const std::string all = (carry > 0 ? std::to_string(carry) : std::string()) + product;
  const std::size_t wholeDigits = all.size() - fractionDigits;
  const std::string exact = all.substr(0, wholeDigits) + '.' + all.substr(wholeDigits);
  double value = 0.0;
  const auto result = std::from_chars(exact.data(), exact.data() + exact.size(), value);
  if (result.ec != std::errc() || !(value > 0.0)) {
    return std::nullopt;
  }
  return value;
}

std::optional<std::int64_t> parseCalendarStep(std::string_view text) {
  struct Unit {
    std::string_view name;
    int months;
  };
  constexpr std::array<Unit, 3> kUnits{{{"mo", 1}, {"q", 3}, {"y", 12}}};
  constexpr std::int64_t kMostMonths = 120000;
  std::size_t end = 0;
  std::int64_t count = 0;
  while (end < text.size() && isDigit(text[end]) && count <= kMostMonths) {
    count = count * 10 + (text[end] - '0');
    ++end;
  }
  for (const Unit& unit : kUnits) {
    if (end > 0 && text.substr(end) == unit.name && count >= 1 &&
        count * unit.months <= kMostMonths) {
      return count * unit.months;
    }
  }
  return std::nullopt;
}

namespace {

// The day (from 1970-01-01) of a time, rounded down: floor is exact.
std::int64_t dayOf(double seconds) {
  const auto whole = static_cast<std::int64_t>(std::floor(seconds));
  const std::int64_t day = whole / kSecondsPerDay;
  return whole - day * kSecondsPerDay < 0 ? day - 1 : day;
}

// The months from 0000-01 to a day's month.
std::int64_t monthIndex(const Civil& civil) { return civil.year * 12 + (civil.month - 1); }

}  // namespace

double addMonths(double seconds, std::int64_t months) {
  const std::int64_t day = dayOf(seconds);
  const Civil civil = civilFromDays(day);
  const std::int64_t index = monthIndex(civil) + months;
  const std::int64_t year = (index >= 0 ? index : index - 11) / 12;
  const int month = static_cast<int>(index - year * 12) + 1;
  const int dayOfMonth = std::min(civil.day, daysInMonth(year, month));
  // The whole days between the two dates, in seconds: an exact double, and one rounding of
  // the exact sum, so that the time of day (and its fraction) is kept.
  const std::int64_t shift = (daysFromCivil(year, month, dayOfMonth) - day) * kSecondsPerDay;
  return seconds + static_cast<double>(shift);
}

std::int64_t monthsBetween(double from, double to) {
  return monthIndex(civilFromDays(dayOf(to))) - monthIndex(civilFromDays(dayOf(from)));
}

char* formatTime(char* out, double seconds) {
  if (!std::isfinite(seconds) || seconds >= kWholeLimit || seconds <= -kWholeLimit) {
    return formatExact(out, seconds);
  }
  // The shortest fixed-point text that reads back as the same double, from std::to_chars
  // (which ignores the locale): for x not a whole number, no integer lies in its rounding
  // interval, so its whole part is x's and its fraction has the fewest digits that read
  // back; the same decimal read as a date gives the same double. From 1e-7 on it has at most
  // 17 significant digits, so 24 fraction digits at most; nearer zero, it is rounded to 24.
  std::array<char, 48> text{};
  char* const first = text.data();
  char* const last = first + text.size();
  const bool tiny = seconds != 0.0 && seconds > -kSmallest && seconds < kSmallest;
  const char* const end =
      tiny ? std::to_chars(first, last, seconds, std::chars_format::fixed, kMaxFractionDigits).ptr
           : std::to_chars(first, last, seconds, std::chars_format::fixed).ptr;
  const std::string_view number(first, static_cast<std::size_t>(end - first));
  const bool negative = number.front() == '-';
  const std::size_t point = number.find('.');
  const std::string_view integer = number.substr(negative ? 1 : 0, point - (negative ? 1 : 0));
  std::string_view digits =
      point == std::string_view::npos ? std::string_view() : number.substr(point + 1);
  while (!digits.empty() && digits.back() == '0') {
    digits.remove_suffix(1);
  }
  std::int64_t whole = 0;
  for (const char c : integer) {
    whole = whole * 10 + (c - '0');
  }
  std::array<char, kMaxFractionDigits> fraction{};
  std::copy(digits.begin(), digits.end(), fraction.begin());  // digits may be empty, and null
  const std::size_t fractionDigits = digits.size();
  if (negative) {
    whole = -whole;
    if (fractionDigits > 0) {
      // -(I + 0.F) = -(I + 1) + (1 - 0.F): the last digit (not zero) from 10, every digit
      // before it from 9, as compose undoes.
      whole -= 1;
      for (std::size_t i = 0; i + 1 < fractionDigits; ++i) {
        fraction[i] = static_cast<char>('9' - fraction[i] + '0');
      }
      fraction[fractionDigits - 1] =
          static_cast<char>('9' - fraction[fractionDigits - 1] + '0' + 1);
    }
  }
  // The day, rounded down, and the second of that day.
  std::int64_t days = whole / kSecondsPerDay;
  std::int64_t ofDay = whole - days * kSecondsPerDay;
  if (ofDay < 0) {
    --days;
    ofDay += kSecondsPerDay;
  }
  const Civil civil = civilFromDays(days);
  if (civil.year < 0) {
    *out++ = '-';
    out = writeDigits(out, -civil.year, 4);
  } else if (civil.year > 9999) {
    *out++ = '+';
    out = writeDigits(out, civil.year, 4);
  } else {
    out = writeDigits(out, civil.year, 4);
  }
  *out++ = '-';
  out = writeDigits(out, civil.month, 2);
  *out++ = '-';
  out = writeDigits(out, civil.day, 2);
  *out++ = 'T';
  out = writeDigits(out, ofDay / 3600, 2);
  *out++ = ':';
  out = writeDigits(out, ofDay / 60 % 60, 2);
  *out++ = ':';
  out = writeDigits(out, ofDay % 60, 2);
  if (fractionDigits > 0) {
    *out++ = '.';
    std::memcpy(out, fraction.data(), fractionDigits);
    out += fractionDigits;
  }
  *out++ = 'Z';
  return out;
}

std::string timeText(double seconds) {
  std::array<char, kMaxTimeChars> text{};
  return {text.data(), formatTime(text.data(), seconds)};
}

}  // namespace spline::platform
