#include "plot_file.hpp"

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/number_format.hpp"
#include "plot/time_axis.hpp"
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
    spline::useTimeAxis(picture);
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

// The colours of many series: the picture's own eight, then four more, distinct hues; the
// series after those, which the legend does not name one by one, in a light grey of their
// own, rather than in the colours of the first, whose names the legend would give them.
constexpr std::array<const char*, 12> kSeriesColours{"#1f5fbf", "#d55e00", "#009e73", "#cc79a7",
                                                     "#56b4e9", "#e69f00", "#000000", "#8c564b",
                                                     "#7f7f7f", "#bcbd22", "#17becf", "#6a3d9a"};
static_assert(kSeriesColours.size() == kNamedSeries);
constexpr const char* kFurtherSeriesColour = "#c0c0c0";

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
    const std::string colour = i < kSeriesColours.size() ? kSeriesColours[i] : kFurtherSeriesColour;
    layers.curves.push_back({series[i].curve, series[i].name, colour});
    layers.points.push_back({series[i].points, {}, colour});
  }
  return spline::svgText(layers, options);
}

}  // namespace app
