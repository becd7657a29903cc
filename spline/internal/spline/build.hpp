#pragma once

// The core that the program and spline::Curve are both made of: the checks of the points,
// each refusal worded here once, the solve, and the search for values beyond the range of
// double. Callers add only who is asking (the program: the input's name; Curve: its own).

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/number_format.hpp"
#include "platform/resources.hpp"
#include "spline/cubic_spline.hpp"
#include "spline/ends.hpp"
#include "spline/interpolate.hpp"
#include "spline/method.hpp"
#include "spline/point.hpp"

namespace spline::detail {

// Throws InvalidPoints (spline/curve.hpp), naming the first point that is refused, unless a
// curve with these ends can be made through the points: every x and y finite, x strictly
// increasing, at least the method's fewest points (and at most INT_MAX), and whatever the
// method asks: a spline's ends (periodic: the first and the last y equal; clamped: finite
// slopes), hermite's slopes (one per point, each finite).
void checkPoints(std::span<const Point> points, const Method& method);

// Throws InvalidPoints naming point i unless its x and y are finite.
void checkValues(std::span<const Point> points, std::size_t i);

// Throws InvalidPoints naming the segment's left point unless every coefficient of the curve,
// and every sample at samplesPerSegment steps, is finite (spline::findNonFinite).
void refuseNonFinite(const CubicSpline& curve, std::span<const Point> points, int samplesPerSegment,
                     const platform::Resources& resources);

// The coefficients of the curve through the points, which passed checkPoints: a spline's
// solved with solver (the others need none) on the run's threads, then searched for a coefficient,
// or a sample at samplesPerSegment steps, that is not finite, which throws InvalidPoints naming the
// segment's left point.
std::unique_ptr<CubicSpline> solveCurve(std::span<const Point> points, const Method& method,
                                        Solver solver, int samplesPerSegment,
                                        const platform::Resources& resources);

// Whether x lies within the points' range [x[0], x[n - 1]] (NaN never does).
bool inRange(double x, std::span<const Point> points);

// "x = X is outside the points' range [A, B]", the reason an x outside it is refused; name
// stands for "x" where the caller names the value otherwise ("x[3]"), and text writes each x
// (a date, for a caller whose x are times).
std::string outsideRangeReason(double x, std::span<const Point> points, std::string_view name = "x",
                               std::string (*text)(double) = platform::exactText);

}  // namespace spline::detail
