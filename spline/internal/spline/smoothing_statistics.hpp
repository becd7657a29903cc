#pragma once

// The smoothing spline's statistics, every operation in the order written here and in
// docs/formulas.md: the score a search for lambda minimises (GCV over the observations,
// leave-one-out CV), the leverages and residuals of the points as given, the posterior
// covariance of each segment's values and second derivatives, and the normal quantile of a
// band's level.

#include <array>
#include <cstddef>
#include <limits>
#include <span>
#include <vector>

#include "spline/build.hpp"
#include "spline/extrapolate.hpp"
#include "spline/point.hpp"

namespace spline {
struct SmoothedCurve;
}  // namespace spline

namespace spline::detail {

// The points as given, beside the merged ones the system is made of. The score counts the
// observations when some x is repeated or some weight is 0; otherwise it is the merged
// points' own score, bit for bit as before observations were counted.
struct Observations {
  std::span<const Point> points;    // as given
  std::span<const double> weights;  // as given; empty for every weight 1
  bool counted = false;
  double count = 0.0;      // N, the observations of weight above 0
  double weightSum = 0.0;  // the sum of every weight
  double scatter = 0.0;    // the weighted scatter within the runs of equal x
  [[nodiscard]] double weight(std::size_t k) const { return weights.empty() ? 1.0 : weights[k]; }
};

Observations observationsOf(std::span<const Point> points, std::span<const double> weights,
                            const MergedPoints& merged);

// The GCV score of a fit with rss over the n merged points and df degrees of freedom. Not
// counted: (rss / n) / (1 - df / n)^2. Counted, with c = N / weightSum (the weights scaled
// to sum to N, as R scales them): ((rss + scatter) * c / N) / (1 - df / N)^2. NaN when
// 1 - df / N is 0 (the fit through every point).
double gcvScore(double rss, double degreesOfFreedom, std::size_t n, const Observations& given);

// An observation's term of the leave-one-out score: w * (r / (1 - a))^2, for its weight w,
// residual r and leverage a.
inline double cvTerm(double w, double r, double a) {
  const double left = r / (1 - a);
  return w * (left * left);
}

// The leave-one-out CV score: with g the fitted values and a the leverages of the merged
// points (weights w), each observation k of weight w_k at merged point m has the residual
// r_k = y_k - g[m] and the leverage a_k = a[m] * w_k / w[m] (a[m] itself when the
// observations are not counted: each point is one); the score is the sum of cvTerm over the
// sum of w_k, each sum in the order of the points (observations of weight 0 left out). A
// leverage of 1 gives infinity or NaN.
double cvScore(std::span<const Point> merged, std::span<const double> fitted,
               std::span<const double> weights, std::span<const double> leverages,
               const Observations& given);

// The leverage and the residual of each point as given, from the merged points (every
// distinct x, their fitted values g, weights w and leverages a): a[m] * w_k / w[m] and
// y_k - g[m], where a point of weight 0 has leverage 0.
struct PointStatistics {
  std::vector<double> leverages;
  std::vector<double> residuals;
};
PointStatistics pointStatistics(std::span<const Point> merged, std::span<const double> fitted,
                                std::span<const double> weights, std::span<const double> leverages,
                                const Observations& given);

// The posterior covariance, over sigma^2, of (g[k], g[k + 1], S[k], S[k + 1]) of segment k,
// its upper triangle row by row: (0,0) (0,1) (0,2) (0,3) (1,1) (1,2) (1,3) (2,2) (2,3) (3,3).
using SegmentCovariance = std::array<double, 10>;

// The variance, over sigma^2, of the curve at x from the covariance c of a segment that
// starts at left and is h wide. Within it, with t = (x - left) / h, u = 1 - t and
// b = ((h * h) * (t * u)) / 6, the curve is u g0 + t g1 + p S0 + q S1 with p = -(b * (1 + u))
// and q = -(b * (1 + t)). Left of the first segment (first, x < left) it is the natural end's
// straight line, p = -(((h * h) * t) / 3) and q = -(((h * h) * t) / 6); right of the last
// (last, x > left + h) the other end's, with d = t - 1, u = -d, t = 1 + d,
// p = ((h * h) * d) / 6 and q = ((h * h) * d) / 3. The variance is the sum, in the order of
// c's entries, of entry times its two weights (doubled off the diagonal).
double segmentVariance(const SegmentCovariance& c, double left, double h, double x, bool first,
                       bool last);

// log(x) for a finite x above 0, in basic operations only (no C library function): x = m 2^e
// with m in [sqrt(1/2), sqrt(2)), s = (m - 1) / (m + 1), log m = 2 (s + s^3 / 3 + ... ),
// log x = e * log 2 + log m, log 2 in two parts.
double naturalLog(double x);

// The quantile of the standard normal distribution at p in (0, 1): Wichura's AS 241 (PPND16),
// its three rational functions, the tails' with sqrt(-log(min(p, 1 - p))) by naturalLog and
// std::sqrt (correctly rounded). NaN outside (0, 1).
double normalQuantile(double p);

}  // namespace spline::detail

namespace spline {

// A fit's posterior covariance: the knots of the points that pull, each segment's
// covariance over sigma^2, and sigma^2.
struct SmoothingBand {
  std::vector<double> knots;
  std::vector<detail::SegmentCovariance> covariances;
  double sigma2 = 0.0;
};

}  // namespace spline

namespace spline::detail {

// The variance over sigma^2 of a fit's curve at x after x, its segment searched from the one
// before's (the next, or a binary search): for x in order, O(1) a step. Beyond the knots the
// natural ends' lines when straight, NaN otherwise.
class BandWalk {
 public:
  // straight: a variance beyond the points too, on the natural ends' lines, or on the end
  // segment's cubic continued where cubicFirst (before the first knot) or cubicLast (after
  // the last) is set. bandWalk below sets them as the curve's extrapolation goes.
  BandWalk(const SmoothingBand& band, bool straight, bool cubicFirst, bool cubicLast)
      : band_(&band), straight_(straight), cubicFirst_(cubicFirst), cubicLast_(cubicLast) {}
  double variance(double x);
  // The segment whose covariances give x's variance (the walk's steps of variance), or
  // kNone where x has none: beyond the points without straight ends.
  static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
  std::size_t segmentOf(double x);
  // x's variance from segment k of segmentOf(x): variance(x) is varianceIn(segmentOf(x), x).
  [[nodiscard]] double varianceIn(std::size_t k, double x) const;
  [[nodiscard]] double sigma2() const { return band_->sigma2; }
  // Makes a table of buckets, as many as segments, that the search starts from instead of a
  // binary search: for many x out of order. Bucket b of x is floor((x - first) * scale),
  // scale = segments / (last - first), within [0, segments - 1]; low[b] is the smallest
  // segment k whose right knot lies in bucket b or beyond, and the search steps up from it.
  void index();

 private:
  [[nodiscard]] std::size_t bucketOf(double x) const;

  const SmoothingBand* band_;
  bool straight_;
  bool cubicFirst_;
  bool cubicLast_;
  std::size_t segment_ = 0;
  double scale_ = 0.0;  // 0: no table
  std::vector<std::size_t> low_;
};

// The walk of fit's band for the rule beyond the points: the natural ends' lines with
// linear; with cubic, the curve's end segment continued (a cubic where that segment is the
// pulling points' own, the natural end's line where it runs to a knot of weight 0 beyond
// them, whose second derivatives are 0 at both its ends); none with the other rules.
BandWalk bandWalk(const SmoothedCurve& fit, Extrapolate how);

}  // namespace spline::detail
