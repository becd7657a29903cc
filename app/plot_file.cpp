#include "plot_file.hpp"

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/number_format.hpp"
#include "platform/time_format.hpp"
#include "spline/curve.hpp"
#include "spline/methods.hpp"
#include "spline/smoothing.hpp"

namespace app {
namespace {

// The band of a smoothing fit for --plot with --band: its confidence band of that level at
// 8 even steps a segment between the curve's points, or at 4097 even x over its range when
// that is fewer (the band bends no more sharply than the curve).
spline::SvgBand bandLayer(const spline::SmoothedCurve& fit, double level) {
  constexpr std::size_t kStepsPerSegment = 8;
  constexpr std::size_t kMostRows = 4097;
  const std::span<const spline::Point> points = fit.curve.points();
  std::vector<double> x;
  if ((points.size() - 1) * kStepsPerSegment + 1 <= kMostRows) {
    for (std::size_t k = 0; k + 1 < points.size(); ++k) {
      const double width = points[k + 1].x - points[k].x;
      for (std::size_t j = 0; j < kStepsPerSegment; ++j) {
        x.push_back(points[k].x + width * (static_cast<double>(j) / kStepsPerSegment));
      }
    }
    x.push_back(points.back().x);
  } else {
    const double first = points.front().x;
    const double width = points.back().x - first;
    for (std::size_t i = 0; i < kMostRows; ++i) {
      x.push_back(i + 1 == kMostRows ? points.back().x
                                     : first + width * (static_cast<double>(i) / (kMostRows - 1)));
    }
  }
  spline::Band band = spline::band(fit, x, level, spline::BandKind::confidence);
  return {std::move(x), std::move(band.lower), std::move(band.upper),
          "band, level " + spline::platform::exactText(level), ""};
}

}  // namespace

std::string plotText(const Options& options, const RunAnswers& run) {
  const spline::Curve& curve = run.built.curve();
  spline::SvgOptions picture;
  picture.title = options.title.value_or(run.messages.input);
  const auto axisTitle = [&](const std::optional<std::string>& given, std::size_t v) {
    if (given.has_value()) {
      return *given;
    }
    return run.columnNames[v].empty() ? std::string(v == 0 ? "x" : "y") : run.columnNames[v];
  };
  picture.xTitle = axisTitle(options.xTitle, 0);
  picture.yTitle = axisTitle(options.yTitle, 1);
  if (options.reading.time) {
    useTimeAxis(picture);
  }
  picture.logX = options.logX;
  picture.logY = options.logY;
  picture.extrapolate = options.extrapolate;
  picture.at = run.at;
  picture.extrema = options.extrema;
  for (const SolveRow& row : run.solves) {
    picture.roots.push_back({row.x, row.y});
  }
  picture.extremaFound.emplace(run.extrema.begin(), run.extrema.end());
  // The data, not the smoothed or merged values.
  const std::span<const spline::Point> data =
      run.input.empty() ? curve.points() : std::span<const spline::Point>(run.input);
  if (options.residuals) {
    for (const spline::Point& p : data) {
      picture.residuals.push_back({p.x, p.y - curve.value(p.x)});
    }
  }
  const auto nameOf = [](spline::Method::Kind kind) {
    return std::string(spline::detail::methodKinds()[static_cast<std::size_t>(kind)]->name);
  };
  spline::SvgLayers layers;
  if (run.built.smoothing.has_value()) {
    layers.curves.push_back({&curve, "smoothing spline", ""});
    layers.points.push_back({data, "data", "", false});
    picture.legend = true;  // the fit and the data told apart
    if (options.band.has_value()) {
      layers.bands.push_back(bandLayer(*run.built.smoothing, *options.band));
    }
  } else {
    layers.curves.push_back(
        {&curve, options.alsoDrawn.empty() ? "curve" : nameOf(options.method), ""});
    // The points over the curves through them; the data of --ties or nearest beneath.
    layers.points.push_back({data, "points", "", run.input.empty()});
  }
  for (std::size_t i = 0; i < run.alsoDrawn.size(); ++i) {
    layers.curves.push_back({&run.alsoDrawn[i], nameOf(options.alsoDrawn[i]), ""});
  }
  return spline::svgText(layers, picture);
}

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
  const std::string text = spline::platform::timeText(seconds);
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
  const spline::platform::Time time = spline::platform::parseTime({text.data(), 7});
  if (time.status != spline::platform::TimeStatus::ok) {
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
// some step gives from 3 to 8 ticks over any span of a few seconds to many centuries.
constexpr std::array<Step, 36> kSteps{{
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

// The ticks of step within [low, high], at most most + 1 of them (enough to tell that there
// are too many); nothing where the calendar runs out (a year beyond 0000 to 9999).
std::optional<std::vector<double>> stepTicks(const Step& step, double low, double high, int most) {
  std::vector<double> ticks;
  const auto limit = static_cast<std::size_t>(most) + 1;
  if (step.months == 0) {
    // Weeks from Monday 1970-01-05, 4 days after the epoch; other steps from the epoch.
    const double origin = step.seconds >= 7 * kDay ? 4 * kDay : 0.0;
    for (double k = std::ceil((low - origin) / step.seconds);
         origin + k * step.seconds <= high && ticks.size() < limit; k += 1.0) {
      ticks.push_back(origin + k * step.seconds);
    }
    return ticks;
  }
  const std::optional<Fields> first = fieldsOf(low);
  if (!first.has_value()) {
    return std::nullopt;
  }
  // Months from January of year 0, counted in whole steps.
  int index = first->year * 12 + (first->month - 1);
  index -= index % step.months;
  for (; ticks.size() < limit; index += step.months) {
    const std::optional<double> start = monthStart(index / 12, index % 12 + 1);
    if (!start.has_value()) {
      return std::nullopt;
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

// The label of each tick of step: as short as the ticks tell apart, what they share said
// once on a second line where it begins (the year under days, the date under times).
std::vector<spline::SvgTick> labelled(const Step& step, const std::vector<double>& ticks) {
  std::vector<spline::SvgTick> out;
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
    } else {
      label = f->time.substr(0, step.seconds >= kMinute ? 5 : 8);
      context = f->date;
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
// seconds' steps of before for an axis of less than three seconds, or beyond the calendar's
// years).
std::vector<spline::SvgTick> calendarTicks(double low, double high, int most,
                                           const spline::SvgOptions& fallback) {
  if (high - low >= 3.0) {
    for (const Step& step : kSteps) {
      const std::optional<std::vector<double>> ticks = stepTicks(step, low, high, most);
      if (!ticks.has_value()) {
        break;
      }
      if (ticks->size() <= static_cast<std::size_t>(most)) {
        return labelled(step, *ticks);
      }
    }
  }
  std::vector<spline::SvgTick> out;
  for (const double x : fallback.xTicks(low, high)) {
    out.push_back({x, fallback.xLabel(x)});
  }
  return out;
}

namespace {

// The colours of many series: the picture's own eight, then four more, distinct hues.
constexpr std::array<const char*, 12> kSeriesColours{"#1f5fbf", "#d55e00", "#009e73", "#cc79a7",
                                                     "#56b4e9", "#e69f00", "#000000", "#8c564b",
                                                     "#7f7f7f", "#bcbd22", "#17becf", "#6a3d9a"};

}  // namespace

std::string plotSeriesText(std::span<const SeriesPicture> series, spline::SvgOptions options,
                           std::span<const SolveRow> solves,
                           std::span<const spline::Extremum> extrema) {
  for (const SolveRow& row : solves) {
    options.roots.push_back({row.x, row.y});
  }
  options.extremaFound.emplace(extrema.begin(), extrema.end());
  spline::SvgLayers layers;
  for (std::size_t i = 0; i < series.size(); ++i) {
    const std::string colour = kSeriesColours[i % kSeriesColours.size()];
    layers.curves.push_back({series[i].curve, series[i].name, colour});
    layers.points.push_back({series[i].points, {}, colour});
  }
  return spline::svgText(layers, options);
}

void useTimeAxis(spline::SvgOptions& options) {
  options.xLabel = [](double x) {
    std::string text = spline::platform::timeText(x);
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

}  // namespace app
