#include "plot_file.hpp"

#include <array>
#include <cmath>
#include <string>
#include <utility>

#include "platform/time_format.hpp"
#include "spline/curve.hpp"

namespace app {

std::string plotText(const spline::Curve& curve, spline::SvgOptions options,
                     std::span<const SolveRow> solves, std::span<const spline::Extremum> extrema) {
  for (const SolveRow& row : solves) {
    options.roots.push_back({row.x, row.y});
  }
  options.extremaFound.emplace(extrema.begin(), extrema.end());
  return spline::svgText(curve, options);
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
    constexpr double kDay = 86400.0;
    // Steps in seconds, from a second to a week; below, 1, 2 or 5 times a power of ten of
    // seconds; beyond, 1, 2, 2.5 or 5 times a power of ten of days (no step more than
    // twice the one before, so that there are at least three ticks).
    constexpr std::array<double, 20> kSteps{1,     2,     5,     10,       15,       30,      60,
                                            120,   300,   600,   900,      1800,     3600,    7200,
                                            10800, 21600, 43200, 1 * kDay, 2 * kDay, 7 * kDay};
    const double span = high - low;
    double step = 0.0;
    if (span / kSteps.front() < kMostTicks) {
      step = 1.0;
      while (span / (step / 10.0) <= kMostTicks && step > 1e-9) {
        step /= 10.0;
      }
    }
    for (const double s : kSteps) {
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
}

}  // namespace app
