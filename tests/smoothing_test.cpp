// The smoothing spline (spline/smoothing.hpp), seen through spline::smooth and spline::Curve:
//
//  - a dense solution: the literals of kCases come from tests/peer/smoothing_expected.py,
//    which solves the other form of the same problem, (W + lambda Q R^-1 Q') g = W y, by
//    Gaussian elimination in exact rationals and rounds each result once; run
//    `python3 tests/peer/smoothing_expected.py tests/smoothing_test.cpp` to print them
//    again. The library solves the five-diagonal system R + lambda Q'W^-1Q in another order,
//    so these are tolerances, not bits (see kDenseTolerance).
//  - the ends of the range of lambda: 0 is the natural interpolating spline, a huge lambda
//    the weighted least-squares line.
//  - the searches: df=D hits D, and the lambda of gcv scores no worse than its neighbours,
//    the coarse grid, and the minimum found densely.
//  - equal x merged as a file merged by hand, and the refusals.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <limits>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/resources.hpp"
#include "same_bits.hpp"
#include "spline/build.hpp"
#include "spline/curve.hpp"
#include "spline/ends.hpp"
#include "spline/point.hpp"
#include "spline/smoothing.hpp"
#include "spline/smoothing_fit.hpp"
#include "spline/ties.hpp"

namespace {

using spline::Curve;
using spline::Ends;
using spline::Point;
using spline::Segment;
using spline::SmoothedCurve;
using spline::Smoothing;

constexpr double kEps = std::numeric_limits<double>::epsilon();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One lambda of a data set, as the dense solution gives it.
struct Fit {
  double lambda;
  double degreesOfFreedom;  // tr (W + lambda K)^-1 W
  double rss;
  double gcv;
  std::vector<double> fitted;  // g at every x
  std::vector<double> second;  // the second derivatives at every x, 0 at both ends
};

struct Case {
  const char* name;
  std::vector<double> x;
  std::vector<double> y;
  std::vector<double> weights;  // empty: every weight 1
  std::vector<Fit> fits;
  std::vector<double> line;  // the weighted least-squares line at every x
  double gcvLambda;          // where V is least, found densely; 0 when V has no minimum
  double gcvScore;           // V there
};

// BEGIN the table printed by tests/peer/smoothing_expected.py; do not edit by hand
// clang-format off
const std::array<Case, 4> kCases{{
    // n = 3 (one unknown), unit weights, widths 1 and 2
    {"three_points",
     {0.0, 1.0, 3.0},
     {1.0, 4.0, 2.0},
     {},
     {
      // cond(R + lambda Q'W^-1Q) = 1
      {0.1, 2.740740740740741, 0.30727023319615915, 13.714285714285714,
       {1.2962962962962963, 3.5555555555555554, 2.1481481481481484},
       {0.0, -2.962962962962963, 0.0}},
      // cond(R + lambda Q'W^-1Q) = 1
      {1.0, 2.2222222222222223, 2.765432098765432, 13.714285714285714,
       {1.8888888888888888, 2.6666666666666665, 2.4444444444444446},
       {0.0, -0.8888888888888888, 0.0}},
      // cond(R + lambda Q'W^-1Q) = 1
      {10.0, 2.0277777777777777, 4.320987654320987, 13.714285714285714,
       {2.111111111111111, 2.3333333333333335, 2.5555555555555554},
       {0.0, -0.1111111111111111, 0.0}},
     },
     // the least-squares line; lambda = scale * 2^60 = 3.29406e+17 has cond 1
     {2.142857142857143, 2.2857142857142856, 2.5714285714285716},
     0.0, 0.0},  // no minimum of V inside the grid
    // n = 5, weights from 0.5 to 4, widths from 0.25 to 1.75
    {"five_weighted",
     {-2.0, -1.5, 0.0, 0.25, 2.0},
     {0.5, 1.75, -0.25, 0.5, 3.0},
     {1.0, 2.0, 0.5, 4.0, 1.5},
     {
      // cond(R + lambda Q'W^-1Q) = 3.08
      {0.01, 4.248438439580944, 0.18797805478623641, 1.6639797493207813,
       {0.6292013710575968, 1.6456748645615624, 0.28150169969808914, 0.4545669663057981,
        2.9969534564980274},
       {0.0, -6.460068552879841, 5.457266420011923, 0.7997176692677689, 0.0}},
      // cond(R + lambda Q'W^-1Q) = 39.4
      {0.3, 3.1216278579041443, 1.5407192586633471, 2.1833845771061116,
       {1.1711767597838914, 1.1599810251460578, 0.5423951445019597, 0.5932900914771528,
        2.826335501176268},
       {0.0, -1.1186279329731523, 1.4256780166468124, 1.5195643647076567, 0.0}},
      // cond(R + lambda Q'W^-1Q) = 233
      {5.0, 2.326081183490253, 4.723731545161136, 3.303381845824821,
       {0.8465721329160147, 0.8444809109914152, 0.9553060070155445, 1.0352912977686415,
        2.1470985670125446},
       {0.0, -0.03465721329160148, 0.40468260023874497, 0.4477732523184141, 0.0}},
     },
     // the least-squares line; lambda = scale * 2^60 = 2.35924e+16 has cond 338
     {0.5846774193548387, 0.735056925996205, 1.1861954459203037, 1.2613851992409868,
      1.7877134724857684},
     0.02022202033379058, 1.6311802030016889},
    // n = 8, weights from 0.25 to 3.5, decimals that round, widths from 0.1 to 1.6
    {"eight_weighted_decimals",
     {0.1, 0.35, 1.2, 1.3, 2.75, 3.0, 4.6, 5.05},
     {0.12, 0.41, 0.88, 0.93, 0.35, 0.21, -0.95, -0.91},
     {0.7, 1.3, 2.0, 0.25, 1.0, 3.5, 0.9, 1.1},
     {
      // cond(R + lambda Q'W^-1Q) = 10.3
      {0.002, 6.682717993943396, 0.000686553551959158, 0.0031652417570017257,
       {0.13273070316837618, 0.40246470726099765, 0.8835073292878926, 0.8992065728987028,
        0.35877628198012396, 0.20713653895473322, -0.939750521004744, -0.9158278298864014},
       {0.0, -1.1139365272329158, -0.738071481526029, -1.0445849931732945, 0.09227775005149645,
        -0.808746679666625, 1.4423878968843598, 0.0}},
      // cond(R + lambda Q'W^-1Q) = 131
      {0.05, 4.62550445544099, 0.02191887872562844, 0.01539893205096516,
       {0.20122397845039475, 0.39561279231498153, 0.85559719390832, 0.8746247583099351,
        0.37454351004934866, 0.202645370085538, -0.8448147008938781, -0.9727027880573796},
       {0.0, -0.2842839245763816, -0.9328919782971714, -0.9115875837799562, -0.2012033610273645,
        -0.20144087286848864, 0.6207576017680585, 0.0}},
      // cond(R + lambda Q'W^-1Q) = 1.82e+03
      {1.5, 2.9752881499101087, 0.34403035705836754, 0.1090095207071487,
       {0.51473053518494, 0.5540422610141299, 0.6361719096961616, 0.6348931803117213,
        0.3043224836188645, 0.1966986246347311, -0.6863084555368342, -0.9529304438866846},
       {0.0, -0.046051895771576326, -0.3087394736753449, -0.30713348256468825,
        -0.21252913003549925, -0.18860511537499006, 0.014167046482605895, 0.0}},
     },
     // the least-squares line; lambda = scale * 2^60 = 3.27417e+15 has cond 7.26e+03
     {0.8677039442909481, 0.7931685402192156, 0.5397481663753246, 0.5099340047466315,
      0.07762866113058246, 0.003093257058849855, -0.4739333290002387, -0.6080970563293575},
     0.0006331826227591503, 0.0027306947577813885},
    // n = 8, unit weights, x in the thousands with widths from 10 to 160
    {"eight_large_x",
     {1000.0, 1040.0, 1090.0, 1200.0, 1210.0, 1300.0, 1460.0, 1500.0},
     {12.5, 14.0, 16.2, 19.9, 19.5, 21.0, 17.2, 14.5},
     {},
     {
      // cond(R + lambda Q'W^-1Q) = 5.49
      {2000.0, 6.917208635342477, 0.10782944610577598, 0.7357627457150167,
       {12.490401071223129, 14.01875014597267, 16.201820246733377, 19.673515336652773,
        19.733572920150902, 20.983329557375534, 17.174285919140544, 14.524324802751067},
       {0.0, 0.0001919785755374061, -3.6801854357591084e-05, -0.000640232370462268,
        0.0004373336266279739, -0.000375353806350446, -0.00048649605502134604, 0.0}},
      // cond(R + lambda Q'W^-1Q) = 53.4
      {50000.0, 4.872363166735888, 0.43296233063016154, 0.3540849448572912,
       {12.48708736860544, 14.120474549822452, 16.13719042847042, 19.618372583834894,
        19.836271199788115, 20.88131606226396, 16.887407789106593, 14.83188001810812},
       {0.0, 1.0330105115647451e-05, -9.723181331224617e-05, -0.00019568697648853807,
        -0.0001483119626351804, -0.000327224997573571, -0.0002655040144864953, 0.0}},
      // cond(R + lambda Q'W^-1Q) = 1.34e+03
      {3000000.0, 2.6228494999526464, 15.106271697384804, 4.179678665949882,
       {13.908603618183761, 14.965671153651014, 16.234519905715974, 18.370640693991476,
        18.49297202894524, 18.926331784147497, 17.272896136601005, 16.62836467876403},
       {0.0, -1.8781381575783495e-05, -5.835262777302976e-05, -0.00014667509928322398,
        -0.00014960655052169807, -0.00014577877253632218, -2.8378195716853712e-05, 0.0}},
     },
     // the least-squares line; lambda = scale * 2^60 = 6.9413e+21 has cond 2.76e+03
     {15.703473377703826, 15.907300332778702, 16.162084026622296, 16.722608153078202,
      16.77356489184692, 17.23217554076539, 18.04748336106489, 18.251310316139765},
     34932.30028804897, 0.3493518402982161},
}};
// clang-format on
// END the table printed by tests/peer/smoothing_expected.py

std::vector<Point> pointsOf(const Case& c) {
  std::vector<Point> points;
  for (std::size_t i = 0; i < c.x.size(); ++i) {
    points.push_back({c.x[i], c.y[i]});
  }
  return points;
}

SmoothedCurve smoothed(const Case& c, Smoothing how) {
  const std::vector<Point> points = pointsOf(c);
  return c.weights.empty() ? spline::smooth(points, how) : spline::smooth(points, c.weights, how);
}

double weightOf(const Case& c, std::size_t i) { return c.weights.empty() ? 1.0 : c.weights[i]; }

double maxAbs(std::span<const double> values) {
  double most = 0.0;
  for (const double v : values) {
    most = std::max(most, std::abs(v));
  }
  return most;
}

// The scale of the search's lambdas, tr R / tr Q'W^-1Q, recomputed from the formulas
// smoothing.cpp writes out; only to place lambdas, never as an expected value.
double scaleOf(const Case& c) {
  const std::size_t n = c.x.size();
  std::vector<double> h(n - 1);
  std::vector<double> v(n - 1);
  for (std::size_t i = 0; i + 1 < n; ++i) {
    h[i] = c.x[i + 1] - c.x[i];
    v[i] = 1 / h[i];
  }
  double traceR = 0.0;
  double traceQ = 0.0;
  for (std::size_t j = 1; j + 1 < n; ++j) {
    const double s = -v[j - 1] - v[j];
    traceR = traceR + (h[j - 1] + h[j]) / 3;
    traceQ = traceQ + (((v[j - 1] * v[j - 1]) / weightOf(c, j - 1) + (s * s) / weightOf(c, j)) +
                       (v[j] * v[j]) / weightOf(c, j + 1));
  }
  return traceR / traceQ;
}

// The whole fit, bit for bit: the same points, coefficients and numbers (the score too, unless
// the two count different observations).
void expectSameFit(const SmoothedCurve& got, const SmoothedCurve& want, bool sameScore = true) {
  ASSERT_EQ(got.curve.segmentCount(), want.curve.segmentCount());
  for (std::size_t k = 0; k < got.curve.segmentCount(); ++k) {
    const Segment a = got.curve.segment(k);
    const Segment b = want.curve.segment(k);
    EXPECT_TRUE(sameBits(a.x, b.x)) << "segment " << k;
    EXPECT_TRUE(sameBits(a.a, b.a)) << "segment " << k;
    EXPECT_TRUE(sameBits(a.b, b.b)) << "segment " << k;
    EXPECT_TRUE(sameBits(a.c, b.c)) << "segment " << k;
    EXPECT_TRUE(sameBits(a.d, b.d)) << "segment " << k;
  }
  for (std::size_t i = 0; i < got.curve.points().size(); ++i) {
    EXPECT_TRUE(sameBits(got.curve.points()[i].y, want.curve.points()[i].y)) << "point " << i;
  }
  EXPECT_TRUE(sameBits(got.lambda, want.lambda));
  EXPECT_TRUE(sameBits(got.degreesOfFreedom, want.degreesOfFreedom));
  EXPECT_TRUE(sameBits(got.rss, want.rss));
  if (sameScore) {
    EXPECT_TRUE(sameBits(got.gcv, want.gcv));
  }
}

// The dense solution is exact before its one rounding; the library's banded L D L' solve is
// backward stable, so its normwise relative error is about cond(R + lambda Q'W^-1Q) * 2^-52.
// The largest condition number in kCases is 1.8e3 (printed beside each lambda), so the error
// is below 4e-13: 1e-12 is that bound with a margin, and about 10^4 times below what a wrong
// band, weight or sign would give. The error is measured against the largest fitted value
// (and largest second derivative), not each alone, since some are near 0.
constexpr double kDenseTolerance = 1e-12;
// rss sums w (y - g)^2 where the residuals are down to 1e-2 of y, so g's error grows by 10^2
// in them; V divides by (1 - df / n)^2 besides, at least 0.0018 here, whose relative error
// is df's (1e-13) times df / (n - df) < 8. 1e-9 covers both.
constexpr double kScoreTolerance = 1e-9;

TEST(SmoothingDense, FittedValuesAndSecondDerivatives) {
  for (const Case& c : kCases) {
    for (const Fit& fit : c.fits) {
      SCOPED_TRACE(std::string(c.name) + ", lambda = " + std::to_string(fit.lambda));
      const SmoothedCurve s = smoothed(c, Smoothing::lambda(fit.lambda));
      EXPECT_TRUE(sameBits(s.lambda, fit.lambda));
      EXPECT_EQ(s.merged, 0U);
      const std::span<const Point> points = s.curve.points();
      ASSERT_EQ(points.size(), c.x.size());
      const double gScale = maxAbs(fit.fitted);
      const double sScale = maxAbs(fit.second);
      for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_TRUE(sameBits(points[i].x, c.x[i])) << "point " << i;
        EXPECT_NEAR(points[i].y, fit.fitted[i], kDenseTolerance * gScale) << "point " << i;
        // The curve passes through its points exactly, with their second derivatives.
        EXPECT_TRUE(sameBits(s.curve.value(c.x[i]), points[i].y)) << "point " << i;
        EXPECT_NEAR(s.curve.secondDerivative(c.x[i]), fit.second[i], kDenseTolerance * sScale)
            << "point " << i;
      }
      EXPECT_NEAR(s.rss, fit.rss, kScoreTolerance * fit.rss);
      EXPECT_NEAR(s.gcv, fit.gcv, kScoreTolerance * fit.gcv);
    }
  }
}

// df = n - lambda tr(W^-1 Q M^-1 Q') from the inverse's three central bands, against the
// trace of the dense hat matrix: the trace's terms are bounded by cond(M) * 2^-52 relative,
// and df is at most 8, so 1e-12 absolute.
TEST(SmoothingDense, DegreesOfFreedomAreTheHatMatrixTrace) {
  for (const Case& c : kCases) {
    for (const Fit& fit : c.fits) {
      SCOPED_TRACE(std::string(c.name) + ", lambda = " + std::to_string(fit.lambda));
      const SmoothedCurve s = smoothed(c, Smoothing::lambda(fit.lambda));
      EXPECT_NEAR(s.degreesOfFreedom, fit.degreesOfFreedom, 1e-12);
      EXPECT_GT(s.degreesOfFreedom, 2.0);
      EXPECT_LT(s.degreesOfFreedom, static_cast<double>(c.x.size()));
    }
  }
}

// At lambda 0 the fitted values are the data, exactly (lambda * p / w is 0), and the curve
// is the natural interpolating spline. Not to the bit: the library's natural spline solves
// h S + 2 (h + h') S + h' S' = 6 z with its own elimination, the smoothing fit R S = z (each
// entry divided by 3 or 6, rounded) by L D L'; both systems are diagonally dominant with
// condition number at most 3, so the second derivatives agree within a few ulps of the
// largest of them, and the values on the segments within a few ulps of the largest y.
TEST(SmoothingEnds, LambdaZeroIsTheNaturalInterpolatingSpline) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::vector<Point> points = pointsOf(c);
    const SmoothedCurve s = smoothed(c, Smoothing::lambda(0.0));
    const Curve natural(points, Ends::natural());
    EXPECT_TRUE(sameBits(s.degreesOfFreedom, static_cast<double>(points.size())));
    EXPECT_TRUE(sameBits(s.rss, 0.0));
    EXPECT_TRUE(std::isnan(s.gcv));  // 0 / 0: V is not defined at df = n
    std::vector<double> second(points.size());
    natural.secondDerivatives(c.x, second);
    const double sScale = maxAbs(second);
    const double yScale = maxAbs(c.y);
    for (std::size_t i = 0; i < points.size(); ++i) {
      EXPECT_TRUE(sameBits(s.curve.points()[i].y, c.y[i])) << "point " << i;
      EXPECT_NEAR(s.curve.secondDerivative(c.x[i]), second[i], 8 * kEps * sScale) << "point " << i;
    }
    for (std::size_t k = 0; k + 1 < points.size(); ++k) {
      for (const double t : {0.25, 0.5, 0.75}) {
        const double x = c.x[k] + (c.x[k + 1] - c.x[k]) * t;
        EXPECT_NEAR(s.curve.value(x), natural.value(x), 8 * kEps * yScale) << "x = " << x;
      }
    }
  }
}

// At lambda = scale * 2^60, R is below the rounding of lambda Q'W^-1Q and the fit is the
// projection of y on the null space of Q' in W's inner product: the weighted least-squares
// line, from the dense calculation's normal equations. The error is then that of solving
// Q'W^-1Q, whose condition number is at most 7.3e3 here (printed in the table): 1.6e-12
// relative, so 1e-11 of the largest y. df = 2 + O(2^-60) but for its rounding, which is of
// the same relative size in the trace (n - 2 at most 6): 1e-10.
TEST(SmoothingEnds, HugeLambdaIsTheWeightedLeastSquaresLine) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const double lambda = std::ldexp(scaleOf(c), 60);
    const SmoothedCurve s = smoothed(c, Smoothing::lambda(lambda));
    const double yScale = maxAbs(c.y);
    for (std::size_t i = 0; i < c.x.size(); ++i) {
      EXPECT_NEAR(s.curve.points()[i].y, c.line[i], 1e-11 * yScale) << "point " << i;
      if (i + 1 < c.x.size()) {
        const double middle = c.x[i] + (c.x[i + 1] - c.x[i]) * 0.5;
        EXPECT_NEAR(s.curve.value(middle), c.line[i] + (c.line[i + 1] - c.line[i]) * 0.5,
                    1e-11 * yScale)
            << "x = " << middle;
      }
    }
    EXPECT_NEAR(s.degreesOfFreedom, 2.0, 1e-10);
  }
}

// df=D: the bisection ends with a bracket of 2^-40 of an eighth, (2^(1/8) - 1) 2^-40 = 8.3e-14
// of lambda; df changes with log lambda by at most (n - 2) / 4 (df = sum 1 / (1 + lambda mu)
// over the eigenvalues mu), so the nearer end has df within 1.3e-13 of D for n = 8, and the
// rounding of df adds 1e-14: 1e-12. D = n is lambda 0 exactly.
TEST(SmoothingSearch, DegreesOfFreedomHitTheTarget) {
  for (const Case& c : kCases) {
    const auto n = static_cast<double>(c.x.size());
    for (const double target : {2.001, 2.5, (2 + n) / 2, n - 0.5, n - 1e-6, n}) {
      SCOPED_TRACE(std::string(c.name) + ", df = " + std::to_string(target));
      const SmoothedCurve s = smoothed(c, Smoothing::degreesOfFreedom(target));
      EXPECT_NEAR(s.degreesOfFreedom, target, 1e-12);
      EXPECT_GE(s.lambda, 0.0);
      if (target == n) {
        EXPECT_TRUE(sameBits(s.lambda, 0.0));
      }
      // The fit is that of its lambda.
      expectSameFit(s, smoothed(c, Smoothing::lambda(s.lambda)));
    }
  }
}

// gcv: the lambda chosen scores no worse than each lambda of the coarse grid scale * 2^k,
// than lambda (1 -+ 1e-3), and it is the minimum the dense calculation finds: a golden
// section of 40 steps leaves lambda within about 1e-8 of it relatively, where V is flat to
// second order (relative changes of 1e-15), so the lambdas agree within 1e-6 and the scores
// within the scores' own rounding (kScoreTolerance).
TEST(SmoothingSearch, GcvChoosesTheLeastScore) {
  for (const Case& c : kCases) {
    if (c.gcvLambda == 0.0) {
      continue;  // V has no minimum inside the search's range
    }
    SCOPED_TRACE(c.name);
    const SmoothedCurve best = smoothed(c, Smoothing::gcv());
    expectSameFit(best, smoothed(c, Smoothing::lambda(best.lambda)));
    const double scale = scaleOf(c);
    const int highest = 4 * static_cast<int>(std::bit_width(c.x.size())) + 24;
    for (int k = -24; k <= highest; ++k) {
      const double lambda = std::ldexp(scale, k);
      EXPECT_LE(best.gcv, smoothed(c, Smoothing::lambda(lambda)).gcv) << "lambda = " << lambda;
    }
    for (const double factor : {1 - 1e-3, 1 + 1e-3}) {
      const double lambda = best.lambda * factor;
      EXPECT_LT(best.gcv, smoothed(c, Smoothing::lambda(lambda)).gcv) << "lambda = " << lambda;
    }
    EXPECT_NEAR(best.lambda, c.gcvLambda, 1e-6 * c.gcvLambda);
    EXPECT_NEAR(best.gcv, c.gcvScore, kScoreTolerance * c.gcvScore);
  }
}

// The search scores its lambdas on the run's threads, and on two or more it scores the
// golden section's next steps along every way they may go at once: the lambda it chooses,
// and so the fit, are the same to the bit on every count, as on the calling thread alone.
TEST(SmoothingSearch, GcvAndCvAreTheSameOnEveryThreadCount) {
  std::vector<Point> points;
  std::vector<double> weights;
  unsigned state = 12345;
  const auto uniform = [&state] {
    state = state * 1103515245U + 12345U;
    return static_cast<double>((state >> 8) & 0xffffU) / 65536.0;
  };
  for (int i = 0; i < 400; ++i) {
    const double x = i + (uniform() - 0.5) * 0.6;
    points.push_back({x, std::sin(x / 40) + (uniform() - 0.5)});
    weights.push_back(0.5 + uniform());
  }
  const spline::detail::MergedPoints merged =
      spline::detail::mergeTies(points, weights, {}, spline::Ties::mean);
  // GCV, and leave-one-out CV over the same search.
  for (const Smoothing how : {Smoothing::gcv(), Smoothing::cv()}) {
    const spline::detail::SmoothingFit alone = spline::detail::fitSmoothing(
        merged, points, weights, how, 4, spline::platform::Resources());
    for (const int threads : {1, 2, 3, 5, 6, 7, 13, 14, 16, 31, 64}) {
      SCOPED_TRACE("threads = " + std::to_string(threads));
      const spline::detail::SmoothingFit fit = spline::detail::fitSmoothing(
          merged, points, weights, how, 4, spline::platform::Resources(threads));
      EXPECT_TRUE(sameBits(fit.lambda, alone.lambda));
      EXPECT_TRUE(sameBits(fit.degreesOfFreedom, alone.degreesOfFreedom));
      EXPECT_TRUE(sameBits(fit.gcv, alone.gcv));
      EXPECT_TRUE(sameBits(fit.cv, alone.cv));
      ASSERT_EQ(fit.fitted.size(), alone.fitted.size());
      for (std::size_t i = 0; i < fit.fitted.size(); ++i) {
        EXPECT_TRUE(sameBits(fit.fitted[i].y, alone.fitted[i].y)) << "point " << i;
      }
    }
  }
}

// Repeated x: each run merged into one point whose weight is the sum of the run's and whose
// y is the sum of w * y over that sum, both in the order of the points, gives the fit of
// those merged points, to the bit, for a lambda given or found by its degrees of freedom. Its
// GCV score counts the 8 observations, R's way: with the weights scaled to sum to N = 8, the
// rss of the merged fit plus the scatter within each x, by hand, over N, over (1 - df / N)^2.
TEST(SmoothingMerge, EqualXAreTheFileMergedByHand) {
  const std::vector<Point> points{{0.0, 1.0},  {0.5, 2.25}, {0.5, 1.5},  {1.25, 0.3},
                                  {2.0, 0.75}, {2.0, 1.1},  {2.0, 0.45}, {3.5, 2.0}};
  const std::vector<double> weights{1.5, 0.7, 2.25, 1.0, 0.3, 1.9, 0.6, 2.0};
  const std::vector<Point> byHand{
      {0.0, 1.0},
      {0.5, (0.7 * 2.25 + 2.25 * 1.5) / (0.7 + 2.25)},
      {1.25, 0.3},
      {2.0, ((0.3 * 0.75 + 1.9 * 1.1) + 0.6 * 0.45) / ((0.3 + 1.9) + 0.6)},
      {3.5, 2.0}};
  const std::vector<double> byHandWeights{1.5, 0.7 + 2.25, 1.0, (0.3 + 1.9) + 0.6, 2.0};
  // Every weight 1: the merged points weigh 2 and 3, their y the plain means.
  const std::vector<double> countWeights{1.0, 2.0, 1.0, 3.0, 1.0};
  const std::vector<Point> byCount{{0.0, 1.0},
                                   {0.5, (2.25 + 1.5) / 2},
                                   {1.25, 0.3},
                                   {2.0, ((0.75 + 1.1) + 0.45) / 3},
                                   {3.5, 2.0}};
  // The weighted scatter about each run's mean, and about the plain means.
  const double at05 = byHand[1].y;
  const double at2 = byHand[3].y;
  const double scatter = 0.7 * (2.25 - at05) * (2.25 - at05) + 2.25 * (1.5 - at05) * (1.5 - at05) +
                         0.3 * (0.75 - at2) * (0.75 - at2) + 1.9 * (1.1 - at2) * (1.1 - at2) +
                         0.6 * (0.45 - at2) * (0.45 - at2);
  const double m05 = byCount[1].y;
  const double m2 = byCount[3].y;
  const double countScatter = (2.25 - m05) * (2.25 - m05) + (1.5 - m05) * (1.5 - m05) +
                              (0.75 - m2) * (0.75 - m2) + (1.1 - m2) * (1.1 - m2) +
                              (0.45 - m2) * (0.45 - m2);
  double weightSum = 0.0;
  for (const double w : weights) {
    weightSum += w;
  }
  const auto observed = [](double rss, double df, double spread, double scale) {
    const double share = 1 - df / 8;
    return ((rss + spread) * scale / 8) / (share * share);
  };
  for (const Smoothing how : {Smoothing::lambda(0.0), Smoothing::lambda(0.3),
                              Smoothing::degreesOfFreedom(3.5), Smoothing::degreesOfFreedom(5.0)}) {
    SCOPED_TRACE("kind " + std::to_string(static_cast<int>(how.kind())) + ", value " +
                 std::to_string(how.value()));
    const SmoothedCurve merged = spline::smooth(points, weights, how);
    EXPECT_EQ(merged.merged, 3U);
    const SmoothedCurve hand = spline::smooth(byHand, byHandWeights, how);
    EXPECT_EQ(hand.merged, 0U);
    expectSameFit(merged, hand, false);
    EXPECT_NEAR(merged.gcv, observed(hand.rss, hand.degreesOfFreedom, scatter, 8 / weightSum),
                1e-13 * merged.gcv);
    const SmoothedCurve unweighted = spline::smooth(points, how);
    EXPECT_EQ(unweighted.merged, 3U);
    const SmoothedCurve counted = spline::smooth(byCount, countWeights, how);
    expectSameFit(unweighted, counted, false);
    EXPECT_NEAR(unweighted.gcv, observed(counted.rss, counted.degreesOfFreedom, countScatter, 1.0),
                1e-13 * unweighted.gcv);
  }
}

// The refusals: what() and the type the header names, and index() where it is InvalidPoints.
struct Refusal {
  const char* name;
  std::vector<Point> points;
  std::vector<double> weights;
  Smoothing how;
  bool invalidPoints;  // InvalidPoints (with index), or only std::invalid_argument
  std::size_t index;
  const char* message;
};

const std::vector<Point> kFive{{0.0, 1.0}, {1.0, 3.0}, {2.0, 2.0}, {3.0, 5.0}, {4.0, 4.0}};
// h = 2^-20: Q'Q has 6 * 2^40 on its diagonal, so lambda = 1e300 overflows it.
const std::vector<Point> kNarrow{
    {0.0, 0.0}, {0x1p-20, 1.0}, {0x1p-19, 0.0}, {0x3p-20, 1.0}, {0x1p-18, 0.5}};

// Widths 1 and 1e-10 by turns: at lambda 1, M's condition number is so large that the solve
// in doubles keeps no digit, and its refinement cannot settle; kept, its fitted values were
// 48 % off the exact minimiser's (mpmath, 50 digits, from the same doubles).
std::vector<Point> unequalWidths() {
  const double y[] = {1.0, -2.0, 3.0, -1.0, 2.0, -3.0};
  std::vector<Point> points{{0.0, y[0]}};
  for (std::size_t i = 1; i < 6; ++i) {
    points.push_back({points.back().x + (i % 2 == 1 ? 1.0 : 1e-10), y[i]});
  }
  return points;
}

const std::vector<Refusal>& refusals() {
  static const std::vector<Refusal> table{
      {"no points",
       {},
       {},
       Smoothing::gcv(),
       true,
       0,
       "spline::smooth: the smoothing spline needs at least 3 distinct x, found 0"},
      {"two points",
       {{0.0, 1.0}, {1.0, 2.0}},
       {},
       Smoothing::lambda(1.0),
       true,
       2,
       "spline::smooth: the smoothing spline needs at least 3 distinct x, found 2"},
      {"two distinct x of four",
       {{0.0, 1.0}, {0.0, 2.0}, {1.0, 2.0}, {1.0, 3.0}},
       {},
       Smoothing::gcv(),
       true,
       2,
       "spline::smooth: the smoothing spline needs at least 3 distinct x, found 2"},
      {"df 2",
       kFive,
       {},
       Smoothing::degreesOfFreedom(2.0),
       false,
       0,
       "spline::smooth: df = 2 is outside (2, 5], the degrees of freedom of 5 distinct x"},
      {"df above n",
       kFive,
       {},
       Smoothing::degreesOfFreedom(5.5),
       false,
       0,
       "spline::smooth: df = 5.5 is outside (2, 5], the degrees of freedom of 5 distinct x"},
      {"df above the distinct x",
       {{0.0, 1.0}, {1.0, 3.0}, {1.0, 2.0}, {3.0, 5.0}},
       {},
       Smoothing::degreesOfFreedom(4.0),
       false,
       0,
       "spline::smooth: df = 4 is outside (2, 3], the degrees of freedom of 3 distinct x"},
      {"df NaN",
       kFive,
       {},
       Smoothing::degreesOfFreedom(kNaN),
       false,
       0,
       "spline::smooth: df = nan is outside (2, 5], the degrees of freedom of 5 distinct x"},
      {"lambda negative",
       kFive,
       {},
       Smoothing::lambda(-0.5),
       false,
       0,
       "spline::smooth: lambda = -0.5 is not a finite number of at least 0"},
      {"lambda NaN",
       kFive,
       {},
       Smoothing::lambda(kNaN),
       false,
       0,
       "spline::smooth: lambda = nan is not a finite number of at least 0"},
      {"lambda inf",
       kFive,
       {},
       Smoothing::lambda(kInf),
       false,
       0,
       "spline::smooth: lambda = inf is not a finite number of at least 0"},
      {"lambda overflowing the system",
       kNarrow,
       {},
       Smoothing::lambda(1e300),
       false,
       0,
       "spline::smooth: the system for lambda = 1e+300 is not positive definite in doubles"},
      // y = 1e200: every score inf, so the smallest lambda the search scores: the scale
      // tr R / tr Q'Q = 2 / 18 at unit widths, times 2^-25 (the eighths below the coarse
      // grid's lowest).
      {"residuals too large to square",
       {{0.0, 1.0}, {1.0, 2.0}, {2.0, 1e200}, {3.0, 3.0}, {4.0, 2.5}},
       {},
       Smoothing::gcv(),
       false,
       0,
       "spline::smooth: the score of the search's lambda is not a finite number (gcv = inf at "
       "lambda = 3.311369154188368e-009)"},
      // A weight 1e12 times the others' (7 points at unit widths): its leverage is 1 in
      // doubles at the coarse grid's lowest lambda, the scale times 2^-24 (tr R = 5 * 2 / 3,
      // tr Q'W^-1Q = 24 + 6e-12, each summed in order), and its residual 0: the score 0 / 0.
      // (Kept, the fit had cv = nan; the exact leave-one-out score there is 1.5956.)
      {"a leverage of 1 in the leave-one-out score",
       {{0.0, 1.0}, {1.0, 2.0}, {2.0, 1.5}, {3.0, 3.0}, {4.0, 2.5}, {5.0, 2.0}, {6.0, 3.5}},
       {1.0, 1.0, 1e12, 1.0, 1.0, 1.0, 1.0},
       Smoothing::cv(),
       false,
       0,
       "spline::smooth: the score of the search's lambda is not a finite number (cv = nan at "
       "lambda = 8.27842288546885e-009)"},
      {"widths too unequal to solve",
       unequalWidths(),
       {},
       Smoothing::lambda(1.0),
       false,
       0,
       "spline::smooth: the system for lambda = 1 is too ill-conditioned to solve in doubles "
       "(its refinement does not settle, as for widths between x far apart in size or a large "
       "lambda over many points; a smaller lambda, of a larger df, may be solved)"},
      {"weight negative",
       kFive,
       {1.0, 1.0, 1.0, -2.0, 1.0},
       Smoothing::gcv(),
       true,
       3,
       "spline::smooth: point 3: the weight -2 is not a finite number of at least 0"},
      {"weight NaN",
       kFive,
       {kNaN, 1.0, 1.0, 1.0, 1.0},
       Smoothing::lambda(1.0),
       true,
       0,
       "spline::smooth: point 0: the weight nan is not a finite number of at least 0"},
      {"weight inf",
       kFive,
       {1.0, 1.0, 1.0, 1.0, kInf},
       Smoothing::lambda(1.0),
       true,
       4,
       "spline::smooth: point 4: the weight inf is not a finite number of at least 0"},
      {"fewer weights",
       kFive,
       {1.0, 1.0, 1.0, 1.0},
       Smoothing::gcv(),
       true,
       4,
       "spline::smooth: 5 points but 4 weights"},
      {"more weights",
       kFive,
       {1.0, 1.0, 1.0, 1.0, 1.0, 1.0},
       Smoothing::gcv(),
       true,
       5,
       "spline::smooth: 5 points but 6 weights"},
      {"x going down",
       {{0.0, 1.0}, {1.0, 3.0}, {2.0, 2.0}, {1.5, 5.0}},
       {},
       Smoothing::gcv(),
       true,
       3,
       "spline::smooth: point 3: x = 1.5 is smaller than x = 2 of point 2"},
      {"y NaN",
       {{0.0, 1.0}, {1.0, kNaN}, {2.0, 2.0}, {3.0, 5.0}},
       {},
       Smoothing::gcv(),
       true,
       1,
       "spline::smooth: point 1: y is not a finite number: nan"},
      // Finite weights and y whose sums at a repeated x are not: weights of 1e308 and 1e308
      // sum to inf (the fit had a gcv and rss of nan), and y of 1.5e308 twice to inf.
      {"weights summing to inf",
       {{0.0, 1e-10}, {1.0, 1e-10}, {1.0, 1e-10}, {2.0, 3e-10}, {3.0, 2e-10}, {4.0, 1e-10}},
       {1.0, 1e308, 1e308, 1.0, 1.0, 1.0},
       Smoothing::lambda(1.0),
       true,
       1,
       "spline::smooth: points 1 to 2, of x = 1: the sum of their weights is outside the range "
       "of double"},
      {"weighted y summing to inf",
       {{0.0, 1.0}, {1.0, 1.5e308}, {1.0, 1.5e308}, {2.0, 3.0}, {3.0, 2.0}, {4.0, 1.0}},
       {},
       Smoothing::lambda(1.0),
       true,
       1,
       "spline::smooth: points 1 to 2, of x = 1: the sum of their y is outside the range of "
       "double"},
  };
  return table;
}

TEST(SmoothingRefusals, WhatAndType) {
  for (const Refusal& r : refusals()) {
    SCOPED_TRACE(r.name);
    try {
      (void)spline::smooth(r.points, r.weights, r.how);
      ADD_FAILURE() << "not refused";
    } catch (const spline::InvalidPoints& e) {
      EXPECT_TRUE(r.invalidPoints) << "InvalidPoints: " << e.what();
      EXPECT_STREQ(e.what(), r.message);
      EXPECT_EQ(e.index(), r.index);
    } catch (const std::invalid_argument& e) {
      EXPECT_FALSE(r.invalidPoints) << "std::invalid_argument: " << e.what();
      EXPECT_STREQ(e.what(), r.message);
    }
  }
}

// Just inside the range: the narrow points take lambda = 1e290 (6.6e302 on the diagonal), a
// fit of the least-squares line, and a lambda of -0 is lambda 0.
TEST(SmoothingRefusals, EdgesThatAreTaken) {
  const SmoothedCurve huge = spline::smooth(kNarrow, Smoothing::lambda(1e290));
  EXPECT_NEAR(huge.degreesOfFreedom, 2.0, 1e-10);
  // y = 0, 1, 0, 1, 0.5 at x = 0 .. 4 units: the line 0.3 + 0.1 x.
  for (std::size_t i = 0; i < kNarrow.size(); ++i) {
    EXPECT_NEAR(huge.curve.points()[i].y, 0.3 + 0.1 * static_cast<double>(i), 1e-11);
  }
  const SmoothedCurve zero = spline::smooth(kFive, Smoothing::lambda(0.0));
  const SmoothedCurve minusZero = spline::smooth(kFive, Smoothing::lambda(-0.0));
  for (std::size_t k = 0; k < zero.curve.segmentCount(); ++k) {
    EXPECT_TRUE(sameBits(minusZero.curve.segment(k).a, zero.curve.segment(k).a));
    EXPECT_TRUE(sameBits(minusZero.curve.segment(k).c, zero.curve.segment(k).c));
  }
}

}  // namespace

// Uneven gaps (1e-3 to 10) and lambda 1e8 and 1e11 times the data's scale, where the system
// in doubles keeps few digits: the refined fit's values and second derivatives are within
// a unit in the last place of the largest of them from the exact minimiser. The expected
// numbers are a 60-digit solution of Reinsch's system in mpmath (the solver of
// tests/peer/smoothing_exact.py), each rounded once to a double.
TEST(SmoothingRefinement, IllConditionedFitIsTheExactOne) {
  const std::vector<double> x{0.0,    0.001,  2.501,  2.511,  9.511,  19.511, 19.515, 22.515,
                              23.015, 33.015, 33.017, 39.017, 40.017, 40.067, 49.067, 53.067};
  const std::vector<double> y{-0.4,  0.699,  -2.338, -1.245, -4.437, 2.174,  1.078,  5.783,
                              5.371, 25.486, 24.391, 41.701, 43.653, 44.908, 75.818, 93.745};
  struct Expected {
    double lambda;
    std::array<double, 16> g;
    std::array<double, 16> S;
  };
  const std::array<Expected, 2> cases{{
      {1e3,
       {-0x1.2e7903a59808cp+1, -0x1.2e7bddfeecfafp+1, -0x1.48ab293a14171p+1, -0x1.48c285b1ee9adp+1,
        -0x1.30e07442b58b5p+1, 0x1.8b42a4a6685fdp+1, 0x1.8bc49302bddbap+1, 0x1.a2a394f244f60p+2,
        0x1.cd71749378788p+2, 0x1.a25cef15c3f8ep+4, 0x1.a270a4f121557p+4, 0x1.51ff9a2a926f1p+5,
        0x1.69d1e1d0f536dp+5, 0x1.6b06df5f1d431p+5, 0x1.2b51eeecdb3b9p+6, 0x1.62db55ef6c12ep+6},
       {0.0, 0x1.077a814791984p-19, 0x1.9bbb0936f94a3p-7, 0x1.9d73da557826fp-7,
        0x1.e0980bc888d45p-5, 0x1.a9918e5ba322ep-4, 0x1.a9a0b1c5dfd5cp-4, 0x1.bd3b27266f78cp-4,
        0x1.bef20791af0e0p-4, 0x1.95e7ba52291d7p-4, 0x1.95e43d28203d5p-4, 0x1.41b71089347b9p-4,
        0x1.3170122c34346p-4, 0x1.304d2c5257a63p-4, 0x1.49b2e6edb2478p-6, 0.0}},
      {1e6,
       {-0x1.ceaf7b0395f6bp+3, -0x1.cea315fee4598p+3, -0x1.5597f482cc2cap+3, -0x1.551c00678df7dp+3,
        -0x1.03e2893ee2488p-4, 0x1.e391109c58e73p+3, 0x1.e3c2e709c32ecp+3, 0x1.3af220d99ab39p+4,
        0x1.4722a9bb4b2dcp+4, 0x1.1dd04c9d4f92cp+5, 0x1.1dd6930b0dcc7p+5, 0x1.6778b5436ac94p+5,
        0x1.73c2a1a9ee9bdp+5, 0x1.745ff474aa53dp+5, 0x1.e31ca23b83457p+5, 0x1.0a2efadd59529p+6},
       {0.0, 0x1.e30f939a85ee8p-27, 0x1.326765a43bfaep-14, 0x1.33fa9c25346fcp-14,
        0x1.a5bb86b010dc3p-12, 0x1.b22d72cd0f0d1p-11, 0x1.b23d5ea94a489p-11, 0x1.cacd4ceb9eb71p-11,
        0x1.cb4066a7905aap-11, 0x1.8535239cb0d3ap-11, 0x1.852ecdcb9a7efp-11, 0x1.1745f3fbfc4a6p-11,
        0x1.03428f64f5ccfp-11, 0x1.022f7c55f3cefp-11, 0x1.c85355f8e6d96p-14, 0.0}},
  }};
  std::vector<Point> points;
  for (std::size_t i = 0; i < x.size(); ++i) {
    points.push_back({x[i], y[i]});
  }
  for (const Expected& e : cases) {
    SCOPED_TRACE("lambda = " + std::to_string(e.lambda));
    const SmoothedCurve s = spline::smooth(points, Smoothing::lambda(e.lambda));
    const double gUnit = std::ldexp(maxAbs(e.g), -52);
    const double sUnit = std::ldexp(maxAbs(e.S), -52);
    const std::span<const Point> fitted = s.curve.points();
    ASSERT_EQ(fitted.size(), x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
      EXPECT_NEAR(fitted[i].y, e.g[i], gUnit) << "point " << i;
      EXPECT_NEAR(s.curve.secondDerivative(x[i]), e.S[i], sUnit) << "point " << i;
    }
  }
}

// Values near the top of double's range: the refinement's split of a double into halves
// (a product with 2^27 + 1) overflows there, so the fit stays the solve's in doubles, which
// scales with the data: 2^1018 times the fit of the same points at their own size, within
// 1e-13 of the largest y (the solve's rounding on so small a system), and finite, not
// refused.
TEST(SmoothingRefinement, HugeValuesKeepTheFitInDoubles) {
  const std::vector<double> x{0.0, 0.7, 1.9, 2.4, 3.8, 4.1, 5.5, 6.0, 7.2, 8.9};
  const std::vector<double> y{3.0, 4.5, 2.5, 6.0, 5.5, 7.5, 6.5, 9.0, 8.0, 9.5};
  std::vector<Point> small;
  std::vector<Point> huge;
  for (std::size_t i = 0; i < x.size(); ++i) {
    small.push_back({x[i], y[i]});
    huge.push_back({x[i], std::ldexp(y[i], 1018)});
  }
  const SmoothedCurve s = spline::smooth(small, Smoothing::lambda(0.5));
  const SmoothedCurve h = spline::smooth(huge, Smoothing::lambda(0.5));
  const std::span<const Point> gs = s.curve.points();
  const std::span<const Point> gh = h.curve.points();
  ASSERT_EQ(gh.size(), gs.size());
  for (std::size_t i = 0; i < gs.size(); ++i) {
    ASSERT_TRUE(std::isfinite(gh[i].y)) << "point " << i;
    EXPECT_NEAR(std::ldexp(gh[i].y, -1018), gs[i].y, 1e-13 * 9.5) << "point " << i;
  }
}
