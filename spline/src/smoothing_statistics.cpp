// The smoothing spline's statistics (spline/smoothing_statistics.hpp), every operation in the
// order written there and in docs/formulas.md.

#include "spline/smoothing_statistics.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

#include "platform/floating_point.hpp"
#include "platform/number_format.hpp"
#include "spline/curve.hpp"
#include "spline/smoothing.hpp"
#include "spline/smoothing_fit.hpp"

namespace spline::detail {
namespace {

// Turns a finished smoothing fit into selection scores, per-observation leverages and residuals,
// standard errors and bands. The scores and point statistics carry the merged points' results back
// to the observations given. For errors, a walk finds the segment of each x, that segment's
// covariance gives a variance, and sigma2 scales it; a band then adds a normal quantile times the
// error on both sides of the curve. The walk remembers its last segment, and its optional bucket
// table has to be built before the searches it is to speed up.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Calls each(k, m) for every observation k (of weight above 0 unless withZero), with m its
// merged point: the merged x increase, and each such observation's x is one of them.
template <typename Each>
void eachObservation(std::span<const Point> merged, const Observations& given, bool withZero,
                     Each each) {
  // m is never set back, so one pass serves both lists. This needs the observations in the order
  // of the merged points, and an exact match for each one visited, since nothing else ends the
  // inner loop.
  std::size_t m = 0;
  for (std::size_t k = 0; k < given.points.size(); ++k) {
    if (!withZero && given.weight(k) == 0.0) {
      continue;
    }
    while (merged[m].x != given.points[k].x) {
      ++m;
    }
    each(k, m);
  }
}

}  // namespace

Observations observationsOf(std::span<const Point> points, std::span<const double> weights,
                            const MergedPoints& merged) {
  Observations given;
  given.points = points;
  given.weights = weights;
  given.count = static_cast<double>(merged.observations);
  given.weightSum = merged.weightSum;
  given.scatter = merged.scatter;
  // False means that nothing was merged and no observation left out, so merged points and
  // observations correspond one to one and the scores can take their simpler branch.
  given.counted = merged.merged > 0 || merged.observations < points.size();
  return given;
}

double gcvScore(double rss, double degreesOfFreedom, std::size_t n, const Observations& given) {
  if (!given.counted) {
    const auto count = static_cast<double>(n);
    // With rss 2, 4 degrees of freedom and n 10, share is 0.6 and the score 0.2 / 0.36, about
    // 0.556.
    const double share = 1 - degreesOfFreedom / count;
    // At lambda 0 the fit is the interpolant and the score 0 / 0: NaN, and the same NaN on
    // every processor (their default NaNs differ in sign).
    return share == 0.0 ? kNaN : (rss / count) / (share * share);
  }
  // The scatter restores the spread within merged points, which rss against their merged y leaves
  // out. The factor count / weightSum divides by the mean weight, and is 1 when the weights
  // average 1.
  const double scaled = (rss + given.scatter) * (given.count / given.weightSum);
  const double share = 1 - degreesOfFreedom / given.count;
  return share == 0.0 ? kNaN : (scaled / given.count) / (share * share);
}

double cvScore(std::span<const Point> merged, std::span<const double> fitted,
               std::span<const double> weights, std::span<const double> leverages,
               const Observations& given) {
  double sum = 0.0;
  double sumW = 0.0;
  if (!given.counted) {
    for (std::size_t i = 0; i < merged.size(); ++i) {
      sum = sum + cvTerm(weights[i], merged[i].y - fitted[i], leverages[i]);
      sumW = sumW + weights[i];
    }
    return sum / sumW;
  }
  eachObservation(merged, given, false, [&](std::size_t k, std::size_t m) {
    const double w = given.weight(k);
    // A merged point's leverage is split among its observations by weight: leverage 0.8 at merged
    // weight 4 gives an observation of weight 1 a leverage of 0.2. The residual uses the
    // observation's own y, not the merged one.
    sum = sum + cvTerm(w, given.points[k].y - fitted[m], leverages[m] * w / weights[m]);
    sumW = sumW + w;
  });
  return sum / sumW;
}

PointStatistics pointStatistics(std::span<const Point> merged, std::span<const double> fitted,
                                std::span<const double> weights, std::span<const double> leverages,
                                const Observations& given) {
  PointStatistics result;
  result.leverages.resize(given.points.size());
  result.residuals.resize(given.points.size());
  eachObservation(merged, given, true, [&](std::size_t k, std::size_t m) {
    const double w = given.weight(k);
    // Zero-weight observations are visited here too. Testing for them first gives leverage 0 even
    // where the merged weight is 0 and the division would be 0 / 0.
    result.leverages[k] = w == 0.0 ? 0.0 : leverages[m] * w / weights[m];
    result.residuals[k] = given.points[k].y - fitted[m];
  });
  return result;
}

// Writes the curve at x as a weighted sum of four quantities, the values and then the second
// derivatives at the segment's two ends, and returns the variance of that sum from their
// covariances. The flags first and last ask for a straight continuation beyond that end.
double segmentVariance(const SegmentCovariance& c, double left, double h, double x, bool first,
                       bool last) {
  const double t = (x - left) / h;
  const double hh = h * h;
  double u = 0.0;
  double v = 0.0;
  double p = 0.0;
  double q = 0.0;
  if (first && t < 0.0) {
    // Left of the segment the curve follows its tangent at the left end, whose slope contains -h /
    // 3 and -h / 6 times the two second derivatives. Multiplying by the distance h * t gives p and
    // q.
    u = 1 - t;
    v = t;
    p = -((hh * t) / 3);
    q = -((hh * t) / 6);
  } else if (last && t > 1.0) {
    const double d = t - 1;
    u = -d;
    v = 1 + d;
    p = (hh * d) / 6;
    q = (hh * d) / 3;
  } else {
    // Also reached for t outside 0 to 1 when the matching flag is false, which continues the cubic
    // itself. With h = 2 and t = 0.5, b is 1/6 and both p and q are -0.25.
    u = 1 - t;
    v = t;
    const double b = (hh * (t * u)) / 6;
    p = -(b * (1 + u));
    q = -(b * (1 + t));
  }
  const std::array<double, 4> a{u, v, p, q};
  double variance = 0.0;
  std::size_t e = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    for (std::size_t j = i; j < 4; ++j) {
      // c holds the upper triangle row by row, ten entries with the diagonal at 0, 4, 7 and 9, so
      // e must advance in exactly this loop order. Each off-diagonal entry stands for two equal
      // terms and is doubled.
      const double term = c[e++] * (a[i] * a[j]);
      variance = variance + (i == j ? term : term * 2);
    }
  }
  return variance;
}

// Splits x into m times 2^e and adds e * log 2 to a series for log m. Zero gives minus infinity;
// negative numbers, NaN and plus infinity give NaN. For 6, m = 1.5 is halved to 0.75 and e becomes
// 3, so the result is 3 log 2 + log 0.75, about 1.7918.
double naturalLog(double x) {
  // log 2 = kLog2High + kLog2Low: the high part with its last 32 bits 0, so that e times it
  // is exact for every exponent.
  constexpr double kLog2High = 0x1.62e42feep-1;
  constexpr double kLog2Low = 0x1.a39ef35793c76p-33;
  constexpr double kSqrtHalf = 0x1.6a09e667f3bcdp-1;
  if (!(x > 0.0 && x < std::numeric_limits<double>::infinity())) {
    return x == 0.0 ? -std::numeric_limits<double>::infinity() : kNaN;
  }
  int e = 0;
  // A subnormal has exponent field 0 and no implied leading 1, so the bit split below would
  // misread it. Scaling makes it normal, and starting e at -54 undoes the scaling.
  if (x < std::numeric_limits<double>::min()) {
    x = x * 0x1p54;  // subnormal: exact
    e = -54;
  }
  const auto bits = std::bit_cast<std::uint64_t>(x);
  e = e + static_cast<int>((bits >> 52) & 0x7ff) - 1023;
  // m in [1, 2): x's significand with the exponent of 1.
  auto m = std::bit_cast<double>((bits & 0x000fffffffffffffULL) | 0x3ff0000000000000ULL);
  // Halving large m keeps it between about 0.707 and 1.414, so s2 stays below 0.03 and the first
  // omitted series term is under 1e-20.
  if (m > 2 * kSqrtHalf) {
    m = m * 0.5;
    e = e + 1;
  }
  const double s = (m - 1) / (m + 1);
  const double s2 = s * s;
  // 1 + s2 / 3 + s2^2 / 5 + ... + s2^12 / 25, by Horner's rule from the last.
  double series = 1.0 / 25;
  for (int k = 11; k >= 1; --k) {
    series = series * s2 + 1.0 / (2 * k + 1);
  }
  series = series * s2 + 1.0;
  const double logM = (s * 2) * series;
  const double exponent = e;
  // The small parts are summed first and the exact high product added last; regrouping would lose
  // low bits of the result.
  return exponent * kLog2High + (exponent * kLog2Low + logM);
}

// Uses one of three rational approximations: a central one for p from 0.075 to 0.925, and two for
// the tails, chosen by how small the tail probability is. The ends 0 and 1, and NaN, give NaN.
double normalQuantile(double p) {
  if (!(p > 0.0 && p < 1.0)) {
    return kNaN;
  }
  // Wichura (1988), Algorithm AS 241, PPND16: the numerators' coefficients from the constant
  // term up, the denominators' from the first power up (their constant is 1).
  constexpr std::array<double, 8> kA{3.3871328727963666080e0,  1.3314166789178437745e+2,
                                     1.9715909503065514427e+3, 1.3731693765509461125e+4,
                                     4.5921953931549871457e+4, 6.7265770927008700853e+4,
                                     3.3430575583588128105e+4, 2.5090809287301226727e+3};
  constexpr std::array<double, 7> kB{4.2313330701600911252e+1, 6.8718700749205790830e+2,
                                     5.3941960214247511077e+3, 2.1213794301586595867e+4,
                                     3.9307895800092710610e+4, 2.8729085735721942674e+4,
                                     5.2264952788528545610e+3};
  constexpr std::array<double, 8> kC{1.42343711074968357734e0,  4.63033784615654529590e0,
                                     5.76949722146069140550e0,  3.64784832476320460504e0,
                                     1.27045825245236838258e0,  2.41780725177450611770e-1,
                                     2.27238449892691845833e-2, 7.74545014278341407640e-4};
  constexpr std::array<double, 7> kD{2.05319162663775882187e0,  1.67638483018380384940e0,
                                     6.89767334985100004550e-1, 1.48103976427480074590e-1,
                                     1.51986665636164571966e-2, 5.47593808499534494600e-4,
                                     1.05075007164441684324e-9};
  constexpr std::array<double, 8> kE{6.65790464350110377720e0,  5.46378491116411436990e0,
                                     1.78482653991729133580e0,  2.96560571828504891230e-1,
                                     2.65321895265761230930e-2, 1.24266094738807843860e-3,
                                     2.71155556874348757815e-5, 2.01033439929228813265e-7};
  constexpr std::array<double, 7> kF{5.99832206555887937690e-1, 1.36929880922735805310e-1,
                                     1.48753612908506148525e-2, 7.86869131145613259100e-4,
                                     1.84631831751005468180e-5, 1.42151175831644588870e-7,
                                     2.04426310338993978564e-15};
  // num(r) / den(r), each by Horner's rule from the highest power.
  const auto ratio = [](const std::array<double, 8>& top, const std::array<double, 7>& bottom,
                        double r) {
    double num = top[7];
    double den = bottom[6];
    // The test happens before the decrement, so k runs from 6 down to 0 without the unsigned index
    // wrapping inside the body.
    for (std::size_t k = 7; k-- > 0;) {
      num = num * r + top[k];
    }
    for (std::size_t k = 6; k-- > 0;) {
      den = den * r + bottom[k];
    }
    den = den * r + 1.0;
    return num / den;
  };
  const double q = p - 0.5;
  if (std::fabs(q) <= 0.425) {
    // 0.180625 is 0.425 squared, so r runs from 0 at the edge of the central range to 0.180625 at
    // p = 0.5, where q = 0 makes the result 0.
    const double r = 0.180625 - q * q;
    return q * ratio(kA, kB, r);
  }
  // Works on the smaller tail and restores the sign at the end. For p = 0.975 the tail is 0.025, r
  // is about 1.921, and the ratio at 0.321 gives about 1.96.
  const double tail = q < 0.0 ? p : 1 - p;
  double r = std::sqrt(-naturalLog(tail));
  double value = 0.0;
  if (r <= 5.0) {
    r = r - 1.6;
    value = ratio(kC, kD, r);
  } else {
    r = r - 5.0;
    value = ratio(kE, kF, r);
  }
  return q < 0.0 ? -value : value;
}

double BandWalk::variance(double x) { return varianceIn(segmentOf(x), x); }

// Takes a segment already found, so searching and evaluating can be done in separate passes. An x
// with no segment gives NaN. An end segment continues straight unless its cubic flag is set.
double BandWalk::varianceIn(std::size_t k, double x) const {
  if (k == kNone) {
    return kNaN;
  }
  const std::vector<double>& knots = band_->knots;
  const std::size_t last = knots.size() - 2;  // the last segment
  return segmentVariance(band_->covariances[k], knots[k], knots[k + 1] - knots[k], x,
                         k == 0 && !cubicFirst_, k == last && !cubicLast_);
}

// Tries the remembered segment, then the next one, so ascending x seldom need a search. Otherwise
// it uses the bucket table if built, or else a binary search.
std::size_t BandWalk::segmentOf(double x) {
  const std::vector<double>& knots = band_->knots;
  const std::size_t last = knots.size() - 2;  // the last segment
  // bandWalk sets straight_ for cubic continuation as well as linear, so this refuses outside x
  // just when neither was asked for.
  if ((x < knots.front() || x > knots.back()) && !straight_) {
    return kNone;
  }
  // The segment k with knots[k] <= x < knots[k + 1] (the last one up to its end, the ends'
  // beyond).
  const auto holds = [&](std::size_t s) {
    return (s == 0 || knots[s] <= x) && (s == last || x < knots[s + 1]);
  };
  std::size_t k = segment_;
  if (!holds(k)) {
    if (k < last && holds(k + 1)) {
      k = k + 1;
    } else if (scale_ > 0.0) {
      // The table gives a segment at or before the one holding x, so stepping forward is enough.
      k = low_[bucketOf(x)];
      while (k < last && knots[k + 1] <= x) {
        ++k;
      }
    } else {
      const auto above = std::upper_bound(knots.begin(), knots.end(), x);
      const auto index = static_cast<std::size_t>(above - knots.begin());
      // The first knot above x ends its segment: for knots 0, 1, 2, 3 and x = 1.5 the index is 2
      // and the segment 1. The clamps put x beyond either end in the end segment.
      k = index == 0 ? 0 : std::min(index - 1, last);
    }
  }
  segment_ = k;
  return k;
}

// Filling and lookup both go through this function, so rounding affects knots and x alike and the
// order of buckets follows the order of x. low_ must not be empty.
std::size_t BandWalk::bucketOf(double x) const {
  const double guess = (x - band_->knots.front()) * scale_;
  // The negated test also catches NaN, whose conversion to an integer would be undefined.
  if (!(guess >= 0.0)) {
    return 0;
  }
  const auto last = static_cast<double>(low_.size() - 1);
  return guess >= last ? low_.size() - 1 : static_cast<std::size_t>(guess);
}

void BandWalk::index() {
  const std::vector<double>& knots = band_->knots;
  const std::size_t segments = knots.size() - 1;
  const double width = knots.back() - knots.front();
  const double scale = static_cast<double>(segments) / width;
  // Knots with no width, or a scale that overflows, get no table, and segmentOf goes on with
  // binary search.
  if (!(scale > 0.0 && scale < std::numeric_limits<double>::infinity())) {
    return;
  }
  // Both scale_ and the size of low_ must be set before the loop, because bucketOf reads them.
  scale_ = scale;
  low_.assign(segments, 0);
  // Buckets up to that of knot k + 1 not yet given a segment start at segment k.
  std::size_t next = 0;
  for (std::size_t k = 0; k < segments; ++k) {
    const std::size_t upTo = bucketOf(knots[k + 1]);
    // Knots 0, 1, 2, 10 give scale 0.3 and low_ 0, 2, 2: segment 1 starts no bucket, and x = 1.5
    // reaches it by one step from segment 0.
    for (; next <= upTo && next < segments; ++next) {
      low_[next] = k;
    }
  }
}

BandWalk bandWalk(const SmoothedCurve& fit, Extrapolate how) {
  const bool cubic = how.kind() == Extrapolate::Kind::cubic;
  const std::vector<double>& knots = fit.band->knots;
  const std::span<const Point> points = fit.curve.points();
  // The cubic is continued at an end just where the curve's end point is also the band's end knot;
  // elsewhere the variance there follows a straight line.
  return {*fit.band, how.kind() == Extrapolate::Kind::linear || cubic,
          cubic && points.front().x == knots.front(), cubic && points.back().x == knots.back()};
}

// Moves the vectors out of fit, so afterwards the caller can rely on its plain numbers but not on
// its knots, covariances, leverages or residuals.
SmoothedCurve smoothedCurve(Curve curve, SmoothingFit& fit, std::size_t merged) {
  auto band = std::make_shared<SmoothingBand>();
  band->knots = std::move(fit.knots);
  band->covariances = std::move(fit.covariances);
  band->sigma2 = fit.sigma2;
  return {std::move(curve),
          fit.lambda,
          fit.degreesOfFreedom,
          fit.gcv,
          fit.rss,
          merged,
          fit.cv,
          fit.sigma2,
          std::move(fit.leverages),
          std::move(fit.residuals),
          std::move(band)};
}

}  // namespace spline::detail

namespace spline {

namespace {

// The curve's values at x into values (refused as Curve::values refuses them) and the
// standard errors.
std::vector<double> errorsAndValues(const SmoothedCurve& fit, std::span<const double> x,
                                    Extrapolate how, std::vector<double>& values, const char* who) {
  if (!fit.band) {
    throw std::invalid_argument(
        std::string(who) +
        ": the fit has no band (it was moved from, or made from bytes, which keep none)");
  }
  values.resize(x.size());
  fit.curve.values(x, values, how);
  detail::BandWalk walk = detail::bandWalk(fit, how);
  // Building the table visits every segment, which pays off for enough x: with 8000 knots at least
  // 1000 are needed, and never fewer than 64.
  if (x.size() >= 64 && x.size() >= fit.band->knots.size() / 8) {
    walk.index();
  }
  // A block's segments first, then their variances: the loads of the covariances (of
  // segments far apart when x are out of order) do not wait on each other's search.
  constexpr std::size_t kBlock = 256;
  std::array<std::size_t, kBlock> segments{};
  std::vector<double> se(x.size());
  for (std::size_t start = 0; start < x.size(); start += kBlock) {
    const std::size_t count = std::min(kBlock, x.size() - start);
    for (std::size_t i = 0; i < count; ++i) {
      segments[i] = walk.segmentOf(x[start + i]);
      if (segments[i] != detail::BandWalk::kNone) {
        const auto* covariance = fit.band->covariances.data() + segments[i];
        __builtin_prefetch(covariance->data());
        // The ten doubles of a covariance take 80 bytes, more than a 64-byte cache line, so its
        // last element is fetched as well as its first.
        __builtin_prefetch(covariance->data() + covariance->size() - 1);
      }
    }
    for (std::size_t i = 0; i < count; ++i) {
      se[start + i] = std::sqrt(fit.band->sigma2 * walk.varianceIn(segments[i], x[start + i]));
    }
  }
  return se;
}

}  // namespace

std::vector<double> standardErrors(const SmoothedCurve& fit, std::span<const double> x,
                                   Extrapolate how) {
  const platform::IeeeModes modes;
  std::vector<double> values;
  return errorsAndValues(fit, x, how, values, "spline::standardErrors");
}

Band band(const SmoothedCurve& fit, std::span<const double> x, double level, BandKind kind,
          Extrapolate how) {
  const platform::IeeeModes modes;
  // Written as a negation so that a NaN level is refused too.
  if (!(level > 0.0 && level < 1.0)) {
    throw std::invalid_argument("spline::band: the level " + platform::exactText(level) +
                                " is not between 0 and 1");
  }
  Band result;
  std::vector<double> values;
  result.se = errorsAndValues(fit, x, how, values, "spline::band");
  // Half of what the level leaves out goes to each side: level 0.95 asks for the quantile at
  // 0.975, about 1.96.
  const double z = detail::normalQuantile((1 + level) * 0.5);
  result.lower.resize(x.size());
  result.upper.resize(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (kind == BandKind::prediction) {
      const double se = result.se[i];
      // A new observation adds its own variance to the curve's: error 0.3 and sigma2 0.16 give
      // 0.5. The returned se holds this widened error.
      result.se[i] = std::sqrt(se * se + fit.band->sigma2);
    }
    const double half = z * result.se[i];
    result.lower[i] = values[i] - half;
    result.upper[i] = values[i] + half;
  }
  return result;
}

double normalQuantile(double p) {
  const platform::IeeeModes modes;
  return detail::normalQuantile(p);
}

}  // namespace spline
