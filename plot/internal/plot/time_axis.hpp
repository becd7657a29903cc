#pragma once

// Date axes of a picture: ticks on the calendar for x that are seconds since 1970, as --time
// reads them; the one home of the rule, for the program's --plot and the Python module's
// pictures alike.

#include <vector>

#include "spline/svg.hpp"

namespace spline {

// Makes the picture's x axis one of dates: its ticks on the calendar (calendarTicks, as
// xTickLabels); as xTicks and xLabel, for calendarTicks to fall back on, three to six ticks
// at whole seconds, minutes, hours or days (or at 1, 2 or 5 times a power of ten of seconds,
// or 1, 2, 2.5 or 5 times one of days), each labelled in ISO 8601 UTC, without the time of
// day at midnight and without the seconds when whole minutes.
void useTimeAxis(SvgOptions& options);

// The labelled ticks of a date axis from low to high, at most most of them: at 1, 2 or 5
// times 10^k seconds below a second (down to a microsecond), at whole seconds, minutes,
// hours, days, Mondays, months, quarters or years, the finest of those steps that gives no
// more (1, 2, 5, 10, 15 or 30 seconds or minutes, 1, 2, 3, 6 or 12 hours,
// 1, 2 or 3 days, 1 or 2 weeks, 1, 2, 3 or 6 months, 1, 2, 5, 10, 20, 50, 100, 200, 500 or
// 1000 years); labelled
// 1950 by years, 1950-04 by months, Jan 15 by days and weeks (the year under the first tick
// of each), 06:00 by hours and minutes, 06:00:15 by seconds and 06:00:15.2 below a second
// (the date under the first of each day), within the years 0000 to 9999. Below three
// microseconds, or beginning beyond 9999, the ticks of fallback's xTicks, labelled by its
// xLabel.
std::vector<SvgTick> calendarTicks(double low, double high, int most, const SvgOptions& fallback);

}  // namespace spline
