#pragma once

// The program's curve: a spline::Curve built once, by the library, for every kind of run,
// on the run's threads, whose searches (solve, extrema) use those threads too. Its refusals
// are the core's own words (spline/build.hpp), without Curve's prefix, for the program to
// put the input's name before.

#include <span>
#include <vector>

#include "platform/resources.hpp"
#include "spline/cubic_spline.hpp"
#include "spline/curve.hpp"
#include "spline/method.hpp"
#include "spline/point.hpp"
#include "spline/smoothing.hpp"
#include "spline/ties.hpp"

namespace spline::detail {

struct RunCurves {
  // The curve through points made by method, each run of equal x merged as ties says,
  // solved by solver and searched for values beyond double at samplesPerSegment samples a
  // segment. Without ties the points become the curve's, moved in, not copied. resources
  // must outlive the curve and its copies. Throws InvalidPoints as the core refuses the
  // points.
  static Curve curve(std::vector<Point> points, Method method, Ties ties, Solver solver,
                     int samplesPerSegment, const platform::Resources& resources);
  // Curve(x, y, method, ties) with its point checks and its solve on the resources' threads:
  // the same bits as on one thread and the same refusals, Curve's words and all. The curve
  // keeps none of the threads: its searches run on the calling thread, as any library
  // curve's do, so resources need not outlive it.
  static Curve libraryCurve(std::span<const double> x, std::span<const double> y, Method method,
                            Ties ties, const platform::Resources& resources);
  // The smoothing spline of the points (spline::smooth), merged at equal x by the weighted
  // mean, with lambda chosen as how says; the search for lambda on the run's threads.
  // Throws as fitSmoothing does (spline/smoothing_fit.hpp), without spline::smooth's prefix.
  static SmoothedCurve smoothed(std::span<const Point> points, std::span<const double> weights,
                                const Smoothing& how, int samplesPerSegment,
                                const platform::Resources& resources);
  // The coefficients of a curve that has points, for the report's writers.
  static const CubicSpline& coefficients(const Curve& curve) { return *curve.coefficients_; }
};

}  // namespace spline::detail
