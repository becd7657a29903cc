#pragma once

// The smoothing spline: the curve g that minimises
//
//     sum w[i] (y[i] - g(x[i]))^2 + lambda * integral of g''(x)^2 dx,
//
// a natural cubic spline with a knot at every distinct x, which follows the points less
// closely as lambda grows (the weighted least-squares line as lambda goes to infinity, the
// natural interpolating spline at lambda = 0). Points with equal x are repeated
// measurements: they are merged into one point whose weight is the sum of theirs and whose
// y is their weighted mean. The system, the trace of the hat matrix and the search for
// lambda are written out in docs/formulas.md; every number is the same to the last bit on every
// compiler and processor.

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "spline/curve.hpp"
#include "spline/export.hpp"
#include "spline/extrapolate.hpp"
#include "spline/point.hpp"

namespace spline {

// How lambda is chosen.
class Smoothing {
 public:
  enum class Kind {
    lambda,            // the lambda given
    degreesOfFreedom,  // the lambda whose fit has the degrees of freedom given
    gcv,               // the lambda that minimises the generalised cross-validation score
    cv,                // the lambda that minimises the leave-one-out cross-validation score
  };

  // That lambda, finite and at least 0.
  static Smoothing lambda(double value) { return {Kind::lambda, value}; }
  // The lambda for which the trace of the hat matrix is value, above 2 and at most the count
  // of distinct x, within the search's resolution.
  static Smoothing degreesOfFreedom(double value) { return {Kind::degreesOfFreedom, value}; }
  // The lambda that minimises V = (rss / n) / (1 - df / n)^2 over the search.
  static Smoothing gcv() { return {Kind::gcv, 0.0}; }
  // The lambda that minimises the leave-one-out score, the weighted mean over the
  // observations of (r / (1 - a))^2, r the residual and a the leverage, over the same search.
  static Smoothing cv() { return {Kind::cv, 0.0}; }

  [[nodiscard]] Kind kind() const { return kind_; }
  // lambda's or degreesOfFreedom's value; 0 for gcv and cv.
  [[nodiscard]] double value() const { return value_; }

 private:
  Smoothing(Kind kind, double value) : kind_(kind), value_(value) {}

  Kind kind_;
  double value_;
};

// The posterior covariance of a fit's curve, for its standard errors (not installed).
struct SmoothingBand;

// A smoothing fit: the curve, through the fitted values at the distinct x (its points()), and
// what the fit chose.
struct SmoothedCurve {
  Curve curve;
  double lambda = 0.0;            // the lambda of the fit; lambda(this) gives the same curve
  double degreesOfFreedom = 0.0;  // the trace of the hat matrix, between 2 and n
  // The generalised cross-validation score (NaN at lambda 0): over the merged points, or,
  // when an x is repeated or a weight is 0, over the observations as R's smooth.spline
  // scores them (docs/formulas.md).
  double gcv = 0.0;
  double rss = 0.0;        // sum of w[i] (y[i] - g[i])^2 over the merged points
  std::size_t merged = 0;  // how many points were merged into another of equal x
  double cv = 0.0;         // the leave-one-out cross-validation score
  // sigma^2 = (rss + the weighted scatter within each x) / (N - df), N the observations of
  // weight above 0: the variance of an observation of weight 1 (NaN at lambda 0).
  double sigma2 = 0.0;
  std::vector<double> leverages;  // each point's as given: its diagonal entry of the hat matrix
  std::vector<double> residuals;  // each point's as given: y - the curve's value at its x
  std::shared_ptr<const SmoothingBand> band;
};

// Which band: around the curve (its standard error), or around a new observation of
// weight 1 (with sigma^2 added).
enum class BandKind { confidence, prediction };

// Standard errors and a band at many x (standardErrors, band).
struct Band {
  std::vector<double> se;     // the standard error of the curve (of a new observation)
  std::vector<double> lower;  // value - z * se
  std::vector<double> upper;  // value + z * se
};

// The pointwise standard error of the fit's curve at each x: Wahba's Bayesian one,
// sqrt(sigma^2 * v(x)) with v(x) the posterior variance over sigma^2 of the curve's value
// from the covariance of the values and second derivatives at its segment's ends
// (docs/formulas.md). Beyond the points, the natural ends' straight lines with
// Extrapolate::linear(), and with cubic the end segments' cubics continued, as the curve's
// value goes there (the line beyond an end of weight 0); refused (OutsideRange,
// as Curve::values) with refuse; NaN with the other rules. Throws std::invalid_argument when
// the fit has no band (moved from).
SPLINE_REPORT_API std::vector<double> standardErrors(const SmoothedCurve& fit,
                                                     std::span<const double> x,
                                                     Extrapolate how = Extrapolate::refuse());

// The band of level (in (0, 1)) at each x: se as standardErrors (prediction: the square root
// of se^2 + sigma^2), z the normal quantile at (1 + level) / 2, and the curve's value minus
// and plus z * se. Throws std::invalid_argument for a level outside (0, 1), and as
// standardErrors does.
SPLINE_REPORT_API Band band(const SmoothedCurve& fit, std::span<const double> x, double level,
                            BandKind kind, Extrapolate how = Extrapolate::refuse());

// The quantile of the standard normal distribution at p in (0, 1) (Wichura's AS 241 in
// basic operations, no C library function); NaN outside.
SPLINE_REPORT_API double normalQuantile(double p);

// The smoothing spline through points with weights (one per point, finite and at least 0),
// or every weight 1. The points' x must not decrease; equal x are merged. A point of weight 0
// pulls nothing: it is a knot where the curve of the others passes, with leverage 0. Throws
// InvalidPoints (index(): the point) for a value or weight that is not finite, a weight below
// 0, weights that are not one per point, an x smaller than the one before, fewer than 3
// distinct x of weight above 0, and a curve that leaves the range of double; and
// std::invalid_argument for degrees of freedom outside (2, n], a lambda that is negative or
// not finite, and a lambda for which the system is not positive definite in doubles or too
// ill-conditioned to solve in them (its refinement does not settle: docs/formulas.md), and
// a search (gcv, cv) whose best score is not a finite number.
SPLINE_REPORT_API SmoothedCurve smooth(std::span<const Point> points,
                                       std::span<const double> weights, Smoothing how);
SPLINE_REPORT_API SmoothedCurve smooth(std::span<const Point> points, Smoothing how);

// The fit as bytes (docs/library.md, "Curves as bytes"): its curve's, the points and the
// coefficients, followed by lambda, degreesOfFreedom, gcv, rss and merged. (A SmoothedCurve
// keeps no copy of the points it was fitted to; a caller that keeps them can instead store
// them, the weights and fit.lambda: smooth(points, weights, Smoothing::lambda(fit.lambda))
// is the same fit, to the last bit, whichever Smoothing chose the lambda.)
[[nodiscard]] SPLINE_REPORT_API std::vector<std::byte> toBytes(const SmoothedCurve& fit);
// The fit that toBytes(fit) wrote, every number the same bits. Throws InvalidBytes as
// Curve::fromBytes does, and for the bytes of a curve that is no smoothing fit's.
// Curve::fromBytes takes a fit's bytes too, and gives its curve.
[[nodiscard]] SPLINE_REPORT_API SmoothedCurve smoothedFromBytes(std::span<const std::byte> bytes);

}  // namespace spline
