#include "plot_file.hpp"

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plot/time_axis.hpp"
#include "spline/curve.hpp"
#include "spline/methods.hpp"

namespace app {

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

}  // namespace app
