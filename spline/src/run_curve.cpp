#include "spline/run_curve.hpp"

#include <utility>
#include <vector>

#include "spline/build.hpp"
#include "spline/smoothing_fit.hpp"

namespace spline::detail {

Curve RunCurves::curve(std::span<const Point> points, const Method& method, Ties ties,
                       Solver solver, int samplesPerSegment, const platform::Resources& resources) {
  TiedPoints tied = tiedPoints(points, method, ties);
  checkPoints(tied.points, tied.method);
  std::unique_ptr<CubicSpline> coefficients =
      solveCurve(tied.points, tied.method, solver, samplesPerSegment, resources);
  Curve made(std::move(tied.points), std::move(coefficients), std::move(tied.method));
  made.resources_ = &resources;
  return made;
}

SmoothedCurve RunCurves::smoothed(std::span<const Point> points, std::span<const double> weights,
                                  const Smoothing& how, int samplesPerSegment,
                                  const platform::Resources& resources) {
  const MergedPoints merged = mergeTies(points, weights, {}, Ties::mean);
  SmoothingFit fit = fitSmoothing(merged, how, samplesPerSegment, resources);
  Curve made(std::move(fit.fitted), std::move(fit.curve), Method::spline(Ends::natural()));
  made.resources_ = &resources;
  return {std::move(made), fit.lambda, fit.degreesOfFreedom, fit.gcv, fit.rss, merged.merged};
}

}  // namespace spline::detail
