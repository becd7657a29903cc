#pragma once

// --plot FILE: the run's picture (platform/file_replacement.hpp writes it into FILE).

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

// The picture of many series, each curve and its points in a colour of its own (they repeat
// after kSeriesColours.size()), the marks of the options and of solves and extrema on the
// first.
std::string plotSeriesText(std::span<const SeriesPicture> series, spline::SvgOptions options,
                           std::span<const SolveRow> solves,
                           std::span<const spline::Extremum> extrema);

// Makes the picture's x axis one of dates: its ticks on the calendar (calendarTicks, as
// xTickLabels); as xTicks and xLabel, for calendarTicks to fall back on, three to six ticks
// at whole seconds, minutes, hours or days (or at 1, 2 or 5 times a power of ten of seconds,
// or 1, 2, 2.5 or 5 times one of days), each labelled in ISO 8601 UTC, without the time of
// day at midnight and without the seconds when whole minutes.
void useTimeAxis(spline::SvgOptions& options);

// The labelled ticks of a date axis from low to high, at most most of them: at whole
// seconds, minutes, hours, days, Mondays, months, quarters or years, the finest of those
// steps that gives no more (1, 2, 5, 10, 15 or 30 seconds or minutes, 1, 2, 3, 6 or 12 hours,
// 1, 2 or 3 days, 1 or 2 weeks, 1, 2, 3 or 6 months, 1, 2, 5, 10, 20, 50, 100, 200, 500 or
// 1000 years); labelled
// 1950 by years, 1950-04 by months, Jan 15 by days and weeks (the year under the first tick
// of each), 06:00 by hours and minutes and 06:00:15 by seconds (the date under the first of
// each day). Below three seconds, or beyond the years 0000 to 9999, the ticks of fallback's
// xTicks, labelled by its xLabel.
std::vector<spline::SvgTick> calendarTicks(double low, double high, int most,
                                           const spline::SvgOptions& fallback);

}  // namespace app
