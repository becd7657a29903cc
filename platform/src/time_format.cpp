#include "platform/time_format.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <system_error>

#include "platform/number_format.hpp"

namespace spline::platform {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
// 2^53: below it every whole number of seconds is a double, and a day count an int64.
constexpr double kWholeLimit = 9007199254740992.0;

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

bool isLeapYear(std::int64_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int daysInMonth(std::int64_t year, int month) {
  constexpr std::array<int, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeapYear(year) ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

// The days from 1970-01-01 to the date, on the proleptic Gregorian calendar. The year is
// counted from March, so that a leap day is the last day of its year; a cycle of 400 years
// (an era) has 146097 days, and 719468 days run from 0000-03-01 to 1970-01-01.
std::int64_t daysFromCivil(std::int64_t year, int month, int day) {
  const std::int64_t y = month <= 2 ? year - 1 : year;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yearOfEra = y - era * 400;                         // 0 to 399
  const std::int64_t shiftedMonth = month > 2 ? month - 3 : month + 9;  // 0 for March
  const std::int64_t dayOfYear = (153 * shiftedMonth + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

struct Civil {
  std::int64_t year = 1970;
  int month = 1;
  int day = 1;
};

// The date of a day counted from 1970-01-01: daysFromCivil undone.
Civil civilFromDays(std::int64_t days) {
  const std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t dayOfEra = z - era * 146097;  // 0 to 146096
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;  // 0 for March
  Civil civil;
  civil.day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
  civil.month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
  civil.year = yearOfEra + era * 400 + (civil.month <= 2 ? 1 : 0);
  return civil;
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

// The exact decimal digits after the point of r, a double in (0, 1), up to digits of them,
// and whether any digit after those is not zero. r is m / 2^e exactly; m's decimal digits
// halved e times are r's, each halving exact but for the digits beyond the kept ones, whose
// being not zero only is kept (a remainder halved stays above zero).
struct Expansion {
  std::array<char, kMaxFractionDigits + 2> digits{};  // '0' to '9'
  bool sticky = false;
};

Expansion expand(double r) {
  const auto bits = std::bit_cast<std::uint64_t>(r);
  const auto biased = static_cast<int>((bits >> 52) & 0x7FF);
  std::uint64_t m = bits & ((std::uint64_t{1} << 52) - 1);
  int e = 0;
  if (biased == 0) {
    e = 1074;  // subnormal
  } else {
    m |= std::uint64_t{1} << 52;
    e = 1075 - biased;
  }
  while ((m & 1U) == 0) {
    m >>= 1;
    --e;
  }
  // The working number: integer digits of m, then the kept fraction digits.
  constexpr std::size_t kKept = kMaxFractionDigits + 2;
  std::array<char, 20 + kKept> work{};
  const std::string integer = std::to_string(m);
  const std::size_t intDigits = integer.size();
  std::memcpy(work.data(), integer.data(), intDigits);
  const std::size_t length = intDigits + kKept;
  for (std::size_t i = intDigits; i < length; ++i) {
    work[i] = 0;
  }
  for (std::size_t i = 0; i < intDigits; ++i) {
    work[i] = static_cast<char>(work[i] - '0');
  }
  Expansion expansion;
  for (int step = 0; step < e; ++step) {
    int carry = 0;
    for (std::size_t i = 0; i < length; ++i) {
      const int v = carry * 10 + work[i];
      work[i] = static_cast<char>(v / 2);
      carry = v % 2;
    }
    expansion.sticky = expansion.sticky || carry != 0;
  }
  for (std::size_t i = 0; i < kKept; ++i) {
    expansion.digits[i] = static_cast<char>('0' + work[intDigits + i]);
  }
  return expansion;
}

// The expansion of 1 - a, for a double a in (0, 1), from that of a: a is 0.D + e with D its
// kept digits and 0 <= e < one unit in D's last place, e > 0 just when a's expansion is
// sticky; 1 - a is then (10^K - 1 - D) + (1 - e) units, the nines' complement of D plus one
// unit when e = 0, and with e > 0 the nines' complement and a remainder above zero.
Expansion expandComplement(double a) {
  Expansion expansion = expand(a);
  for (char& digit : expansion.digits) {
    digit = static_cast<char>('9' - digit + '0');
  }
  if (!expansion.sticky) {
    std::size_t i = expansion.digits.size();
    while (i > 0 && expansion.digits[i - 1] == '9') {
      expansion.digits[--i] = '0';
    }
    if (i > 0) {  // always: a > 0, so its digits and remainder are not all zero
      ++expansion.digits[i - 1];
    }
  }
  return expansion;
}

// The k digits of the expansion rounded down (up = false) or up by one in the last place;
// false when rounding up carries into the whole seconds.
bool roundedDigits(const Expansion& expansion, int k, bool up, std::array<char, 32>& out) {
  const auto count = static_cast<std::size_t>(k);
  std::memcpy(out.data(), expansion.digits.data(), count);
  if (!up) {
    return true;
  }
  std::size_t i = count;
  while (i > 0 && out[i - 1] == '9') {
    out[--i] = '0';
  }
  if (i == 0) {
    return false;
  }
  ++out[i - 1];
  return true;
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

std::optional<double> parseDuration(std::string_view text) {
  struct Unit {
    std::string_view name;
    int seconds;
  };
  constexpr std::array<Unit, 4> kUnits{
      {{"min", 60}, {"s", 1}, {"h", 3600}, {"d", static_cast<int>(kSecondsPerDay)}}};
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

char* formatTime(char* out, double seconds) {
  if (!std::isfinite(seconds) || seconds >= kWholeLimit || seconds <= -kWholeLimit) {
    return formatExact(out, seconds);
  }
  // The whole seconds, rounded down, and the fraction beyond them. x - floor(x) is exact
  // when |x| >= 1 (x and its floor are then within a factor 2 of each other) and for x in
  // [0, 1); for x in (-1, 0) it is 1 - |x|, whose digits come from those of |x|.
  auto whole = static_cast<std::int64_t>(seconds);
  if (static_cast<double>(whole) > seconds) {
    --whole;
  }
  const bool belowZero = seconds < 0.0 && seconds > -1.0;
  const double rest = belowZero ? -seconds : seconds - static_cast<double>(whole);
  std::array<char, 32> fraction{};
  int fractionDigits = 0;
  if (rest > 0.0) {
    const Expansion expansion = belowZero ? expandComplement(rest) : expand(rest);
    bool found = false;
    for (int k = 1; k <= kMaxFractionDigits && !found; ++k) {
      // The k-digit decimal nearest first, then the one on the other side of x.
      const auto next = static_cast<std::size_t>(k);
      const bool nearerUp =
          expansion.digits[next] > '5' ||
          (expansion.digits[next] == '5' &&
           (expansion.sticky ||
            std::any_of(expansion.digits.begin() + static_cast<std::ptrdiff_t>(next) + 1,
                        expansion.digits.end(), [](char c) { return c != '0'; })));
      for (const bool up : {nearerUp, !nearerUp}) {
        if (roundedDigits(expansion, k, up, fraction) &&
            compose(whole, std::string_view(fraction.data(), next)) == seconds) {
          fractionDigits = k;
          found = true;
          break;
        }
      }
    }
    if (!found) {  // nearer zero than 1e-7: rounded to the most digits written
      fractionDigits = kMaxFractionDigits;
      const bool up = expansion.digits[static_cast<std::size_t>(kMaxFractionDigits)] >= '5';
      if (!roundedDigits(expansion, kMaxFractionDigits, up, fraction)) {
        ++whole;
        fractionDigits = 0;
      }
    }
    while (fractionDigits > 0 && fraction[static_cast<std::size_t>(fractionDigits) - 1] == '0') {
      --fractionDigits;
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
    std::memcpy(out, fraction.data(), static_cast<std::size_t>(fractionDigits));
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
