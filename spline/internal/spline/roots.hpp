#pragma once

// Where a curve reaches a value, and where it turns: found by bisection on the doubles
// themselves, so that every answer is one of the doubles and fixed to the last bit. The
// rules are written out at the top of spline/src/roots.cpp.

#include <span>
#include <vector>

#include "platform/resources.hpp"
#include "spline/cubic_spline.hpp"
#include "spline/extrapolate.hpp"
#include "spline/point.hpp"

namespace spline::detail {

// One x where the curve equals a value.
struct Crossing {
  double x = 0.0;
  // x is an end of a segment on which the curve is constant and equal to the value.
  bool constantSegment = false;
};

// Every x in [x[0], x[n - 1]] where evaluate(curve, points, x) - y is 0, or changes sign
// between x and a neighbouring double, in increasing x, each x once. The curve's
// coefficients must have been computed from the same points; y must be finite.
// The segments are searched on the run's threads; the roots are the same for every count.
std::vector<Crossing> findRoots(const CubicSpline& curve, std::span<const Point> points, double y,
                                const platform::Resources& resources = {});

// One place where the curve turns: a local maximum or minimum.
struct Turn {
  double x = 0.0;
  double y = 0.0;  // evaluate(curve, points, x)
  bool maximum = false;
};

// The places where the slope changes sign, inside a segment or across an inner point, in
// increasing x, the ends of the range not listed.
// The roots of the curve continued by how (not refuse) on [lo, hi], which lies beyond the
// points (hi <= x[0], or lo >= x[n - 1]), in increasing x:
//   cubic     the end segment's cubic, split at its turning places as a segment is, and each
//             monotone piece bisected as inside; a constant end segment equal to y is a
//             stretch, listed by lo and hi as constant;
//   linear    one monotone piece, or a stretch when the end slope is 0 and the end y is y;
//   constant  a stretch when the end y is y, else none;
//   periodic  every root r within the points moved by the whole periods q whose copy meets
//             [lo, hi], x = r + q * P (P = x[n - 1] - x[0]; q * P, then the sum, each
//             rounded once), kept within [lo, hi]; at most 10^6 periods
//             (std::invalid_argument beyond).
std::vector<Crossing> findRootsBeyond(const CubicSpline& curve, std::span<const Point> points,
                                      double y, double lo, double hi, Extrapolate how);

// Searched on the run's threads as findRoots is.
std::vector<Turn> findExtrema(const CubicSpline& curve, std::span<const Point> points,
                              const platform::Resources& resources = {});

// a * 6 of the segment that evaluate chooses for x.
double evaluateThirdDerivative(const CubicSpline& curve, std::span<const Point> points, double x);

}  // namespace spline::detail
