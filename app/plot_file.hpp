#pragma once

// --plot FILE: the run's picture (platform/file_replacement.hpp writes it into FILE).

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "report_writer.hpp"
#include "spline/curve.hpp"
#include "spline/svg.hpp"

namespace app {

// The picture of the run's curve, with the options the run sets, the solve section's rows
// marked as roots, and the curve's extrema as the run found them.
std::string plotText(const spline::Curve& curve, spline::SvgOptions options,
                     std::span<const SolveRow> solves, std::span<const spline::Extremum> extrema);

// One series of a picture of many: its curve, its name in the legend (none when empty) and
// the points to mark.
struct SeriesPicture {
  const spline::Curve* curve = nullptr;
  std::string name;
  std::span<const spline::Point> points;
};

// The picture of many series, each curve and its points in a colour of its own (they repeat
// after kSeriesColours.size()), the marks of the options and of solves and extrema on the
// first.
std::string plotSeriesText(std::span<const SeriesPicture> series, spline::SvgOptions options,
                           std::span<const SolveRow> solves,
                           std::span<const spline::Extremum> extrema);

// Makes the picture's x axis one of dates: three to six ticks at whole seconds, minutes,
// hours or days (or at 1, 2 or 5 times a power of ten of seconds, or 1, 2, 2.5 or 5 times
// one of days), each labelled in ISO 8601 UTC, without the time of day at midnight and
// without the seconds when whole minutes.
void useTimeAxis(spline::SvgOptions& options);

}  // namespace app
