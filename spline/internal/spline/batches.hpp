#pragma once

// The batch calls of spline/batch.hpp on a run's threads: the program builds and answers
// its series on the one pool of its run, and the library's face on a pool of its own call.
// Each curve is built as spline::Curve's constructor builds it, on the thread its series is
// given to, so that its bits are those of the single build.

#include <memory>
#include <span>
#include <vector>

#include "platform/resources.hpp"
#include "spline/batch.hpp"
#include "spline/cubic_spline.hpp"
#include "spline/curve.hpp"
#include "spline/method.hpp"
#include "spline/smoothing.hpp"
#include "spline/ties.hpp"

namespace spline::detail {

struct Batches {
  // A curve whose coefficients its method made from the points.
  static Curve made(std::vector<Point> points, std::unique_ptr<CubicSpline> coefficients,
                    Method method);
  // buildMany over one x, and over each series' own x (spline/batch.hpp): who begins each
  // refusal ("spline::buildMany").
  static std::vector<Curve> build(std::span<const double> x, std::span<const double> ys,
                                  const Method& method, Ties ties, Layout layout,
                                  const platform::Resources& resources, const char* who);
  static std::vector<Curve> build(std::span<const std::span<const double>> xs,
                                  std::span<const std::span<const double>> ys, const Method& method,
                                  Ties ties, const platform::Resources& resources, const char* who);
  // smoothMany.
  static std::vector<SmoothedCurve> smooth(std::span<const double> x, std::span<const double> ys,
                                           std::span<const double> weights, const Smoothing& how,
                                           Layout layout, const platform::Resources& resources,
                                           const char* who);
  // evaluateMany.
  static void evaluate(std::span<const Curve> curves, std::span<const double> x,
                       std::span<double> out, Quantity what, Extrapolate how, Layout layout,
                       const platform::Resources& resources, const char* who);
};

}  // namespace spline::detail
