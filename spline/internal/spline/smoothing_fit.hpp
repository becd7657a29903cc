#pragma once

// The smoothing spline's core, for the program and spline::smooth: the system for a lambda
// over the points merged at equal x (mergeTies, spline/build.hpp, by the weighted mean), its
// trace, the search for lambda, and the curve.

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "platform/resources.hpp"
#include "spline/build.hpp"
#include "spline/cubic_spline.hpp"
#include "spline/point.hpp"
#include "spline/smoothing.hpp"
#include "spline/smoothing_statistics.hpp"

namespace spline::detail {

struct SmoothingFit {
  std::vector<Point> fitted;  // (x[i], g[i])
  std::unique_ptr<CubicSpline> curve;
  double lambda = 0.0;
  double degreesOfFreedom = 0.0;
  double gcv = 0.0;
  double rss = 0.0;
  double cv = 0.0;
  double sigma2 = 0.0;
  std::vector<double> leverages;               // each point's as given
  std::vector<double> residuals;               // each point's as given
  std::vector<double> knots;                   // the x of the points that pull (weight above 0)
  std::vector<SegmentCovariance> covariances;  // each segment's between those knots
};

// The smoothing spline of the merged points with lambda chosen as how says, its
// coefficients searched for values beyond double as every curve's are (samplesPerSegment
// samples a segment). The search shares its lambdas out over the run's threads, with the
// same choice for every count. Throws InvalidPoints for fewer than 3 points and a curve that
// leaves the range of double, and std::invalid_argument for degrees of freedom outside
// (2, n], a lambda that is negative or not finite, or one for which the system is not
// positive definite in doubles.
// points and weights are those merged (spline/smoothing_statistics.hpp, Observations).
SmoothingFit fitSmoothing(const MergedPoints& merged, std::span<const Point> points,
                          std::span<const double> weights, const Smoothing& how,
                          int samplesPerSegment, const platform::Resources& resources);

// The library's face of a fit: curve, made from fit's points and coefficients, and the rest of
// fit moved in.
SmoothedCurve smoothedCurve(Curve curve, SmoothingFit& fit, std::size_t merged);

}  // namespace spline::detail
