/*
 * Builds curves that remember the caller's platform::Resources, either from points and a method or
 * by smoothing. Both paths store the address, not a copy, so the resources must outlive any use
 * the curve makes of them.
 */
#include "spline/run_curve.hpp"

#include <utility>
#include <vector>

#include "spline/build.hpp"
#include "spline/methods.hpp"
#include "spline/smoothing_fit.hpp"

namespace spline::detail {

Curve RunCurves::curve(std::vector<Point> points, Method method, Ties ties, Solver solver,
                       int samplesPerSegment, const platform::Resources& resources) {
  if (ties != Ties::refuse) {
    // Merging can change the number of points, so the method is replaced along with them by the
    // one tiedPoints returns.
    TiedPoints tied = tiedPoints(points, method, ties);
    points = std::move(tied.points);
    method = std::move(tied.method);
  }
  checkPoints(points, method, resources);
  points = knotsOf(std::move(points), method);
  // Solved from the knots, not from the points as passed in, and before the move below gives the
  // vector away.
  std::unique_ptr<CubicSpline> coefficients =
      solveCurve(points, method, solver, samplesPerSegment, resources);
  Curve made(std::move(points), std::move(coefficients), std::move(method), false);
  made.resources_ = &resources;
  return made;
}

SmoothedCurve RunCurves::smoothed(std::span<const Point> points, std::span<const double> weights,
                                  const Smoothing& how, int samplesPerSegment,
                                  const platform::Resources& resources) {
  const MergedPoints merged = mergeTies(points, weights, {}, Ties::mean);
  SmoothingFit fit = fitSmoothing(merged, points, weights, how, samplesPerSegment, resources);
  Curve made(std::move(fit.fitted), std::move(fit.curve), Method::spline(Ends::natural()), true);
  made.resources_ = &resources;
  return smoothedCurve(std::move(made), fit, merged.merged);
}

}  // namespace spline::detail
