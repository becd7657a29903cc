#include "plot/time_axis.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/time_format.hpp"

namespace spline {

namespace {

constexpr double kMinute = 60.0;
constexpr double kHour = 3600.0;
constexpr double kDay = 86400.0;

// A time's fields, read back from its ISO 8601 text; nothing for a year beyond 0000 to 9999.
struct Fields {
  int year = 0;
  int month = 0;
  int day = 0;
  std::string date;  // YYYY-MM-DD
  std::string time;  // HH:MM:SS
};

std::optional<Fields> fieldsOf(double seconds) {
  const std::string text = platform::timeText(seconds);
  if (text.size() < 20 || text[4] != '-' || text[10] != 'T') {
    return std::nullopt;
  }
  const auto number = [&](std::size_t at, std::size_t length) {
    int value = 0;
    for (std::size_t i = at; i < at + length; ++i) {
      value = value * 10 + (text[i] - '0');
    }
    return value;
  };
  return Fields{number(0, 4), number(5, 2), number(8, 2), text.substr(0, 10), text.substr(11, 8)};
}

// The seconds of the first day of a month, through the time reader (so the calendar has one
// home); nothing beyond the years it reads.
std::optional<double> monthStart(int year, int month) {
  if (year < 0 || year > 9999) {
    return std::nullopt;
  }
  std::array<char, 8> text{};
  text[0] = static_cast<char>('0' + year / 1000);
  text[1] = static_cast<char>('0' + year / 100 % 10);
  text[2] = static_cast<char>('0' + year / 10 % 10);
  text[3] = static_cast<char>('0' + year % 10);
  text[4] = '-';
  text[5] = static_cast<char>('0' + month / 10);
  text[6] = static_cast<char>('0' + month % 10);
  const platform::Time time = platform::parseTime({text.data(), 7});
  if (time.status != platform::TimeStatus::ok) {
    return std::nullopt;
  }
  return time.seconds;
}

constexpr std::array<std::string_view, 12> kMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// A calendar step: a fixed number of seconds (from 1970-01-01, or from a Monday for
// weeks), or a number of months.
struct Step {
  double seconds = 0.0;
  int months = 0;
};

// The steps from the finest: no step more than two and a half times the one before, so that
// some step gives from 3 to 8 ticks over any span of a few microseconds to many centuries.
constexpr std::array<Step, 54> kSteps{{
    {1e-6, 0},
    {2e-6, 0},
    {5e-6, 0},
    {1e-5, 0},
    {2e-5, 0},
    {5e-5, 0},
    {1e-4, 0},
    {2e-4, 0},
    {5e-4, 0},
    {1e-3, 0},
    {2e-3, 0},
    {5e-3, 0},
    {0.01, 0},
    {0.02, 0},
    {0.05, 0},
    {0.1, 0},
    {0.2, 0},
    {0.5, 0},
    {1, 0},
    {2, 0},
    {5, 0},
    {10, 0},
    {15, 0},
    {30, 0},
    {kMinute, 0},
    {2 * kMinute, 0},
    {5 * kMinute, 0},
    {10 * kMinute, 0},
    {15 * kMinute, 0},
    {30 * kMinute, 0},
    {kHour, 0},
    {2 * kHour, 0},
    {3 * kHour, 0},
    {6 * kHour, 0},
    {12 * kHour, 0},
    {kDay, 0},
    {2 * kDay, 0},
    {3 * kDay, 0},
    {7 * kDay, 0},
    {14 * kDay, 0},
    {0, 1},
    {0, 2},
    {0, 3},
    {0, 6},
    {0, 12},
    {0, 24},
    {0, 60},
    {0, 120},
    {0, 240},
    {0, 600},
    {0, 1200},
    {0, 2400},
    {0, 6000},
    {0, 12000},
}};

// The ticks of step within [low, high] and the calendar's years 0000 to 9999, at most
// most + 1 of them (enough to tell that there are too many); nothing where the axis begins
// beyond them.
std::optional<std::vector<double>> stepTicks(const Step& step, double low, double high, int most) {
  std::vector<double> ticks;
  const auto limit = static_cast<std::size_t>(most) + 1;
  const std::optional<double> calendarStart = monthStart(0, 1);
  if (step.months == 0) {
    // Weeks from Monday 1970-01-05, 4 days after the epoch; other steps from the epoch;
    // none before 0000-01-01 or from 10000-01-01 on.
    const double from = calendarStart.has_value() ? std::max(low, *calendarStart) : low;
    const std::optional<double> lastMonth = monthStart(9999, 12);
    const double to = lastMonth.has_value()
                          ? std::min(high, std::nextafter(*lastMonth + 31 * kDay, -kDay))
                          : high;
    const double origin = step.seconds >= 7 * kDay ? 4 * kDay : 0.0;
    for (double k = std::ceil((from - origin) / step.seconds);
         origin + k * step.seconds <= to && ticks.size() < limit; k += 1.0) {
      ticks.push_back(origin + k * step.seconds);
    }
    return ticks;
  }
  // An axis that begins before 0000-01-01 (by the inset before it) has its ticks from there.
  const bool beforeCalendar = calendarStart.has_value() && low < *calendarStart;
  const std::optional<Fields> first = beforeCalendar ? Fields{} : fieldsOf(low);
  if (!first.has_value()) {
    return std::nullopt;
  }
  // Months from January of year 0, counted in whole steps.
  int index = beforeCalendar ? 0 : first->year * 12 + (first->month - 1);
  index -= index % step.months;
  for (; ticks.size() < limit; index += step.months) {
    const std::optional<double> start = monthStart(index / 12, index % 12 + 1);
    if (!start.has_value()) {
      break;  // beyond 9999
    }
    if (*start > high) {
      break;
    }
    if (*start >= low) {
      ticks.push_back(*start);
    }
  }
  return ticks;
}

// The time of day of x, a tick of a step below a second, as HH:MM:SS.f with as many decimals
// as the step has (1 for 0.2, 3 for 0.005), then a line break and its date: from the whole
// second nearest below and the fraction rounded to those decimals (a tick k * step is
// within a part of a microsecond of its decimal).
std::string secondsText(double x, double step) {
  std::size_t decimals = 0;
  double scale = 1.0;
  while (scale * step < 0.99) {  // step times 10^decimals is whole: 1, 2 or 5
    scale *= 10.0;
    ++decimals;
  }
  double whole = std::floor(x);
  long long fraction = std::llround((x - whole) * scale);
  if (static_cast<double>(fraction) == scale) {
    whole += 1.0;
    fraction = 0;
  }
  const std::optional<Fields> f = fieldsOf(whole);
  std::string digits = std::to_string(fraction);
  digits.insert(0, decimals - std::min(decimals, digits.size()), '0');
  return f->time + '.' + digits + '\n' + f->date;
}

// The label of each tick of step: as short as the ticks tell apart, what they share said
// once on a second line where it begins (the year under days, the date under times).
std::vector<SvgTick> labelled(const Step& step, const std::vector<double>& ticks) {
  std::vector<SvgTick> out;
  std::string shared;
  for (const double x : ticks) {
    const std::optional<Fields> f = fieldsOf(x);
    std::string label;
    std::string context;
    if (step.months >= 12) {
      label = f->date.substr(0, 4);
    } else if (step.months > 0) {
      label = f->date.substr(0, 7);
    } else if (step.seconds >= kDay) {
      label = std::string(kMonthNames[static_cast<std::size_t>(f->month - 1)]) + ' ' +
              f->date.substr(8, 2);
      context = f->date.substr(0, 4);
    } else if (step.seconds >= 1.0) {
      label = f->time.substr(0, step.seconds >= kMinute ? 5 : 8);
      context = f->date;
    } else {
      label = secondsText(x, step.seconds);
      context = label.substr(label.find('\n') + 1);
      label.resize(label.find('\n'));
    }
    if (!context.empty() && context != shared) {
      label += '\n' + context;
      shared = context;
    }
    out.push_back({x, label});
  }
  return out;
}

}  // namespace

// Ticks of a date axis: of the steps above, the finest that gives at most most ticks (the
// seconds' steps of before for an axis of less than three microseconds, or beyond the
// calendar's years).
std::vector<SvgTick> calendarTicks(double low, double high, int most, const SvgOptions& fallback) {
  if (high - low >= 3.0 * kSteps.front().seconds) {
    // The least step whose ticks the doubles tell apart, four units of their last place.
    const double finest = 4.0 * (std::nextafter(std::max(std::abs(low), std::abs(high)),
                                                std::numeric_limits<double>::infinity()) -
                                 std::max(std::abs(low), std::abs(high)));
    for (const Step& step : kSteps) {
      if (step.months == 0 && step.seconds < finest) {
        continue;
      }
      const std::optional<std::vector<double>> ticks = stepTicks(step, low, high, most);
      if (!ticks.has_value()) {
        break;
      }
      if (ticks->size() <= static_cast<std::size_t>(most)) {
        return labelled(step, *ticks);
      }
    }
  }
  std::vector<SvgTick> out;
  for (const double x : fallback.xTicks(low, high)) {
    out.push_back({x, fallback.xLabel(x)});
  }
  return out;
}

void useTimeAxis(SvgOptions& options) {
  options.xLabel = [](double x) {
    std::string text = platform::timeText(x);
    constexpr std::string_view kMidnight = "T00:00:00Z";
    constexpr std::string_view kWholeMinute = ":00Z";
    if (text.ends_with(kMidnight)) {
      text.resize(text.size() - kMidnight.size());
    } else if (text.ends_with(kWholeMinute) && text.size() == kMidnight.size() + 10) {
      text.replace(text.size() - kWholeMinute.size(), kWholeMinute.size(), "Z");
    }
    return text;
  };
  options.xTicks = [](double low, double high) {
    constexpr int kMostTicks = 6;
    // Steps in seconds, from a second to a week; below, 1, 2 or 5 times a power of ten of
    // seconds; beyond, 1, 2, 2.5 or 5 times a power of ten of days (no step more than
    // twice the one before, so that there are at least three ticks).
    constexpr std::array<double, 20> kFallbackSteps{
        1,   2,    5,    10,   15,    30,    60,    120,      300,      600,
        900, 1800, 3600, 7200, 10800, 21600, 43200, 1 * kDay, 2 * kDay, 7 * kDay};
    const double span = high - low;
    double step = 0.0;
    if (span / kFallbackSteps.front() < kMostTicks) {
      step = 1.0;
      while (span / (step / 10.0) <= kMostTicks && step > 1e-9) {
        step /= 10.0;
      }
    }
    for (const double s : kFallbackSteps) {
      if (step == 0.0 && span / s <= kMostTicks) {
        step = s;
      }
    }
    for (double days = 10.0; step == 0.0; days *= 10.0) {
      for (const double factor : {1.0, 2.0, 2.5, 5.0}) {
        if (step == 0.0 && span / (factor * days * kDay) <= kMostTicks) {
          step = factor * days * kDay;
        }
      }
    }
    // Steps of a second and more are whole multiples of their step since 1970; a fraction of
    // a second is counted from the whole second before low, origin + k * step, so that the
    // product stays small and the tick is the double nearest to its decimal.
    const double origin = step < 1.0 ? std::floor(low) : 0.0;
    std::vector<double> ticks;
    for (double k = std::ceil((low - origin) / step); origin + k * step <= high; k += 1.0) {
      const double x = origin + k * step;
      ticks.push_back(x == 0.0 ? 0.0 : x);
    }
    return ticks;
  };
  options.xTickLabels = [seconds = options](double low, double high, int most) {
    return calendarTicks(low, high, most, seconds);
  };
}

}  // namespace spline
