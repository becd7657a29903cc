#pragma once

// --plot FILE: the run's picture, and its write into FILE as a whole or not at all.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "report_writer.hpp"
#include "spline/cubic_spline.hpp"
#include "spline/method.hpp"
#include "spline/point.hpp"
#include "spline/svg.hpp"

namespace app {

// The picture of the run's curve (coefficients through points, made by method), with the
// options the run sets, the solve section's rows marked as roots, and the curve's extrema
// as the run found them.
std::string plotText(const spline::CubicSpline& coefficients, std::span<const spline::Point> points,
                     spline::Method method, spline::SvgOptions options,
                     std::span<const SolveRow> solves, std::span<const ExtremumRow> extrema);

// Makes the picture's x axis one of dates: three to six ticks at whole seconds, minutes,
// hours or days (or at 1, 2 or 5 times a power of ten of seconds, or 1, 2, 2.5 or 5 times
// one of days), each labelled in ISO 8601 UTC, without the time of day at midnight and
// without the seconds when whole minutes.
void useTimeAxis(spline::SvgOptions& options);

// Whether the two paths name one file that exists (through links too).
bool isSameFile(const std::string& a, const std::string& b);

// Writes text to file so that file is either as it was or the whole text: into a new file in
// the same folder, renamed over file at the end, removed on any failure. Through a symbolic
// link, the file it names is written, and the link stays; an existing file keeps its
// permissions, and what is not a regular file (a device, a pipe, a folder) is refused.
// Returns the reason of a failure, as strerror gives it (or "not a regular file"), or an
// empty string.
std::string replaceFile(const std::string& file, std::string_view text);

}  // namespace app
