// The smoothing spline's statistics: the normal quantile and the logarithm written in basic
// operations, against 50-digit values from mpmath (bisection of mpmath.ncdf at the double p,
// mpmath.log at the double x); leave-one-out CV as a way of choosing lambda; points of
// weight 0; the leverages and the standard errors' own identities. The comparisons with R and
// with a dense posterior covariance are in tests/python/test_smoothing_statistics.py.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "spline/curve.hpp"
#include "spline/point.hpp"
#include "spline/smoothing.hpp"
#include "spline/smoothing_statistics.hpp"

namespace {

using spline::Point;
using spline::SmoothedCurve;
using spline::Smoothing;

struct Exact {
  double at;
  double value;  // rounded from mpmath's 20 digits
};

// AS 241 is good to about 1e-16 relative; in doubles its rational functions add a few
// roundings: 4e-16 relative (2 units in the last place) is that with a margin, and far below
// what a wrong coefficient (the smallest, d[6] = 1.05e-9, changes results by 1e-12) gives.
TEST(NormalQuantile, AgreesWithMpmathToTwoUnitsInTheLastPlace) {
  const Exact cases[] = {
      {1e-300, -37.047096299361199237},  {1e-20, -9.2623400897984075796},
      {0.001, -3.0902323061678135354},   {0.025, -1.9599639845400542118},
      {0.05, -1.644853626951472688},     {0.075, -1.4395314709384559349},
      {0.2, -0.84162123357291416552},    {0.5, 0.0},
      {0.6, 0.25334710313579974132},     {0.9, 1.2815515655446005935},
      {0.975, 1.9599639845400538556},    {0.995, 2.5758293035489004539},
      {0.999999, 4.7534243088170877657}, {0.9999999999999999, 8.2095361516013868556},
  };
  for (const Exact& c : cases) {
    SCOPED_TRACE(c.at);
    EXPECT_NEAR(spline::normalQuantile(c.at), c.value, 4e-16 * std::fabs(c.value));
  }
  for (const double outside : {0.0, 1.0, -0.5, 2.0, std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_TRUE(std::isnan(spline::normalQuantile(outside))) << outside;
  }
}

TEST(NaturalLog, AgreesWithMpmathToTwoUnitsInTheLastPlace) {
  const Exact cases[] = {
      {1e-300, -690.77552789821370518},
      {5e-324, -744.44007192138126231},  // the smallest subnormal
      {0.1, -2.3025850929940456285},
      {0.7, -0.35667494393873244235},
      {1.0, 0.0},
      {1.4142, 0.34656400018800330914},
      {2.0, 0.69314718055994530942},
      {10.0, 2.302585092994045684},
      {1e300, 690.77552789821370526},
      {0.7071067811865476, -0.34657359027997258635},  // each side of sqrt(1/2) and sqrt(2)
      {1.4142135623730951, 0.34657359027997272307},
  };
  for (const Exact& c : cases) {
    SCOPED_TRACE(c.at);
    EXPECT_NEAR(spline::detail::naturalLog(c.at), c.value, 4.5e-16 * std::fabs(c.value));
  }
}

// y = sin(x) and a wiggle at 20 uneven x, none repeated.
std::vector<Point> noisy() {
  std::vector<Point> points;
  for (int i = 0; i < 20; ++i) {
    const double x = i + 0.3 * ((i * 7) % 5);
    points.push_back({x, std::sin(x * 0.4) + 0.3 * (((i * 13) % 7) - 3) / 3.0});
  }
  return points;
}

// The CV search's lambda is where the leave-one-out score is lowest: lower there than at a
// lambda 1 % either side, and at least as low as the score of GCV's choice.
TEST(SmoothingCv, ChoosesTheLambdaOfTheLowestLeaveOneOutScore) {
  const std::vector<Point> points = noisy();
  const SmoothedCurve best = spline::smooth(points, Smoothing::cv());
  for (const double factor : {0.99, 1.01}) {
    EXPECT_LT(best.cv, spline::smooth(points, Smoothing::lambda(best.lambda * factor)).cv)
        << factor;
  }
  EXPECT_LE(best.cv, spline::smooth(points, Smoothing::gcv()).cv);
  // Its own fit by lambda, bit for bit.
  const SmoothedCurve again = spline::smooth(points, Smoothing::lambda(best.lambda));
  EXPECT_EQ(again.cv, best.cv);
  EXPECT_EQ(again.degreesOfFreedom, best.degreesOfFreedom);
}

// The leverages of the points as given add up to the degrees of freedom, each in [0, 1],
// and a residual is y minus the curve at its x.
TEST(SmoothingLeverages, AddUpToTheDegreesOfFreedom) {
  const std::vector<Point> points{{0, 1.0}, {1, 2.0}, {1, 2.6}, {2, 1.5}, {3, 3.0},
                                  {3, 2.2}, {3, 2.9}, {4, 2.5}, {5, 4.0}};
  const std::vector<double> weights{1.0, 0.5, 2.0, 1.0, 1.0, 3.0, 0.25, 1.0, 2.0};
  const SmoothedCurve fit = spline::smooth(points, weights, Smoothing::lambda(0.4));
  ASSERT_EQ(fit.leverages.size(), points.size());
  double sum = 0.0;
  for (std::size_t k = 0; k < points.size(); ++k) {
    EXPECT_GE(fit.leverages[k], 0.0);
    EXPECT_LE(fit.leverages[k], 1.0);
    sum += fit.leverages[k];
    EXPECT_DOUBLE_EQ(fit.residuals[k], points[k].y - fit.curve.value(points[k].x)) << k;
  }
  EXPECT_NEAR(sum, fit.degreesOfFreedom, 1e-13);
}

// A point of weight 0 pulls nothing: the fit of the others, with a knot at its x where their
// curve passes, its leverage 0; with fewer than 3 distinct x of weight above 0, refused.
TEST(SmoothingZeroWeights, APointOfWeightZeroPullsNothing) {
  const std::vector<Point> all{{0, 1.0}, {1, 2.0}, {1.5, 9.0}, {2, 1.5},
                               {3, 3.0}, {4, 2.5}, {5, 4.0},   {6, -7.0}};
  const std::vector<double> weights{1.0, 2.0, 0.0, 1.0, 0.5, 1.0, 1.0, 0.0};
  std::vector<Point> pulling;
  std::vector<double> pullingWeights;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (weights[i] > 0.0) {
      pulling.push_back(all[i]);
      pullingWeights.push_back(weights[i]);
    }
  }
  for (const Smoothing how : {Smoothing::lambda(0.7), Smoothing::degreesOfFreedom(3.5)}) {
    const SmoothedCurve fit = spline::smooth(all, weights, how);
    const SmoothedCurve without = spline::smooth(pulling, pullingWeights, how);
    EXPECT_EQ(fit.lambda, without.lambda);
    EXPECT_EQ(fit.degreesOfFreedom, without.degreesOfFreedom);
    EXPECT_EQ(fit.rss, without.rss);
    ASSERT_EQ(fit.curve.points().size(), all.size());  // a knot at every x
    EXPECT_EQ(fit.leverages[2], 0.0);
    EXPECT_EQ(fit.leverages[7], 0.0);
    // At x = 1.5 the curve of the others (within a segment); at x = 6 the straight line of
    // their natural end, beyond the last x of weight above 0.
    for (const double x : {0.25, 1.5, 1.75, 4.5, 5.5, 6.0}) {
      const double beyond =
          x > 5.0 ? without.curve.value(x, spline::Extrapolate::linear()) : without.curve.value(x);
      EXPECT_NEAR(fit.curve.value(x), beyond, 1e-14) << x;
    }
    EXPECT_NEAR(fit.residuals[2], 9.0 - without.curve.value(1.5), 1e-14);
  }
  const std::vector<double> two{1.0, 1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  try {
    (void)spline::smooth(all, two, Smoothing::gcv());
    ADD_FAILURE() << "not refused";
  } catch (const spline::InvalidPoints& refusal) {
    EXPECT_STREQ(refusal.what(),
                 "spline::smooth: the smoothing spline needs at least 3 distinct x of weight "
                 "above 0, found 2");
  }
}

// The prediction band is the confidence band widened by sigma^2: se^2 + sigma^2 under the
// root; both are the curve's value -/+ z se with z the quantile at (1 + level) / 2.
TEST(SmoothingBand, PredictionAddsSigmaSquared) {
  const std::vector<Point> points = noisy();
  const SmoothedCurve fit = spline::smooth(points, Smoothing::gcv());
  const std::vector<double> x{0.0, 0.7, 5.5, 12.25, points.back().x};
  const spline::Band confidence = spline::band(fit, x, 0.9, spline::BandKind::confidence);
  const spline::Band prediction = spline::band(fit, x, 0.9, spline::BandKind::prediction);
  const double z = 1.6448536269514722;  // mpmath at 0.95
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double se = confidence.se[i];
    EXPECT_GT(se, 0.0);
    EXPECT_NEAR(prediction.se[i], std::sqrt(se * se + fit.sigma2), 1e-15);
    EXPECT_NEAR(confidence.upper[i], fit.curve.value(x[i]) + z * se, 1e-14);
    EXPECT_NEAR(confidence.lower[i], fit.curve.value(x[i]) - z * se, 1e-14);
  }
  EXPECT_THROW((void)spline::band(fit, x, 1.0, spline::BandKind::confidence),
               std::invalid_argument);
  EXPECT_THROW((void)spline::standardErrors(fit, std::vector<double>{-1.0}), spline::OutsideRange);
}

}  // namespace
