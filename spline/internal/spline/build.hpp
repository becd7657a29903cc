#pragma once

// The core that the program and spline::Curve are both made of: the checks of the points,
// each refusal worded here once, the solve, and the search for values beyond the range of
// double. Callers add only who is asking (the program: the input's name; Curve: its own).

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/number_format.hpp"
#include "platform/resources.hpp"
#include "spline/cubic_spline.hpp"
#include "spline/ends.hpp"
#include "spline/interpolate.hpp"
#include "spline/method.hpp"
#include "spline/point.hpp"
#include "spline/ties.hpp"

namespace spline::detail {

// Throws InvalidPoints (spline/curve.hpp), naming the first point that is refused, unless a
// curve with these ends can be made through the points: every x and y finite, x strictly
// increasing, at least the method's fewest points (and at most INT_MAX), and whatever the
// method asks: a spline's ends (periodic: the first and the last y equal; clamped: finite
// slopes), hermite's slopes (one per point, each finite).
void checkPoints(std::span<const Point> points, const Method& method);
// The same, the points looked at on the resources' threads: the same refusal.
void checkPoints(std::span<const Point> points, const Method& method,
                 const platform::Resources& resources);

// Throws InvalidPoints naming point i unless its x and y are finite.
void checkValues(std::span<const Point> points, std::size_t i);

// Throws InvalidPoints unless there is one slope a point (index(): the smaller count) and
// every slope is finite (index(): the first that is not), as hermite's slopes must be.
void checkSlopes(std::size_t pointCount, std::span<const double> slopes);

// Points with strictly increasing x, their weights and their slopes.
struct MergedPoints {
  std::vector<Point> points;
  std::vector<double> weights;  // each point's: the sum of its run's weights
  std::vector<double> slopes;   // each point's, merged as its y; empty when none were given
  std::size_t merged = 0;       // points merged into the one before them
  // The observations as given: those of weight above 0, the sum of every weight (from 0, in
  // the order of the points), and the weighted scatter within the runs merged by the mean,
  // the sum over the runs, in order, of each run's sum of w * (y - its mean)^2.
  std::size_t observations = 0;
  double weightSum = 0.0;
  double scatter = 0.0;
};

// The one place where points of equal x are merged, for the smoothing spline (by the
// weighted mean) and for a curve through the points (spline/ties.hpp). Checks the points and
// weights (every value finite, every weight finite and at least 0, one weight per point, x never
// smaller than the one before; throws InvalidPoints naming the first point refused) and merges each
// run of equal x into one point, its weight the sum of the run's weights. With Ties::mean its
// y is the sum of w * y over the sum of the weights, each sum from 0 and in the order of the
// points, and its slope the same sum of w * slope over the weights; with first (last), the
// y and slope of the run's first (last) point. Empty weights are all 1, so that w * y is y
// exactly and the sum of the weights the run's count; slopes are empty or one a point
// (checkSlopes). ties is not Ties::refuse. A point of its own is kept as it is.
MergedPoints mergeTies(std::span<const Point> points, std::span<const double> weights,
                       std::span<const double> slopes, Ties ties);

// The points of a curve made by method, and the method, with each run of equal x merged as
// ties says (hermite's slopes with their points; checkSlopes first, so that a refusal names
// the point as given); as they are for Ties::refuse. Throws InvalidPoints as mergeTies does.
struct TiedPoints {
  std::vector<Point> points;
  Method method;
  std::size_t merged = 0;  // points merged into the one before them
};
TiedPoints tiedPoints(std::span<const Point> points, const Method& method, Ties ties);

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
