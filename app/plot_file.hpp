#pragma once

// --plot FILE: the run's picture (platform/file_replacement.hpp writes it into FILE).

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "answers.hpp"
#include "options.hpp"
#include "report_writer.hpp"
#include "spline/curve.hpp"
#include "spline/svg.hpp"

namespace app {

// The picture of the run: its curve, with the solve section's rows marked as roots and the
// curve's extrema as the run found them, and the options' marks; the curves of --method's
// other methods, one colour each, in the legend by their methods' names; the data of a
// --smooth fit, and with --residuals their residuals in a panel below; the title and the
// axes' titles of --title, --x-label and --y-label, else the input's name and the header's
// names of x and y (x and y without a header); --log-x, --log-y; dates with --time.
// Throws std::invalid_argument as spline::svgText does.
std::string plotText(const Options& options, const RunAnswers& run);

// One series of a picture of many: its curve, its name in the legend (none when empty) and
// the points to mark.
struct SeriesPicture {
  const spline::Curve* curve = nullptr;
  std::string name;
  std::span<const spline::Point> points;
};

// A picture of many series gives this many a colour of their own, and its legend names
// them one by one.
inline constexpr std::size_t kNamedSeries = 12;

// The picture of many series, each curve and its points in a colour of its own, those after
// the first kNamedSeries in one light grey; the marks of the options and of solves and
// extrema on the first.
std::string plotSeriesText(std::span<const SeriesPicture> series, spline::SvgOptions options,
                           std::span<const SolveRow> solves,
                           std::span<const spline::Extremum> extrema);

}  // namespace app
