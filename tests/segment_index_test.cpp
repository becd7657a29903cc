// SegmentIndex, the bucket table that finds a segment for many x at once, against segmentOf's
// binary search, and spline::Curve's batch calls, which use it, against its single calls.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "same_bits.hpp"
#include "spline/cubic_spline.hpp"
#include "spline/curve.hpp"
#include "spline/interpolate.hpp"

namespace {

using spline::Point;

// Strictly increasing x of several spreads: the index's guesses are good for even steps and
// poor for the others, and its answers must be segmentOf's for all of them.
std::vector<Point> pointsSpread(const std::string& spread, std::size_t count, unsigned seed) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<Point> points;
  double x = -3.0;
  for (std::size_t i = 0; i < count; ++i) {
    points.push_back({x, unit(random) * 4 - 2});
    if (spread == "even") {
      x += 0.5;
    } else if (spread == "jittered") {
      x += 0.1 + unit(random);
    } else if (spread == "clustered") {  // most points in a sliver, a few far out
      x += i % 97 == 0 ? 1e6 : 1e-9 * (1 + unit(random));
    } else {  // "geometric": each step twice the last
      x = x < 0 ? x / 2 : x * 2;
      if (x > -1e-3 && x < 0) {
        x = 1e-3;
      }
    }
  }
  return points;
}

// x at every point, its neighbouring doubles, -0.0, the middles, random x and both ends.
std::vector<double> questionsFor(const std::vector<Point>& points, unsigned seed) {
  std::vector<double> x;
  constexpr double kInf = std::numeric_limits<double>::infinity();
  for (const Point& p : points) {
    x.push_back(p.x);
    x.push_back(std::nextafter(p.x, -kInf));
    x.push_back(std::nextafter(p.x, kInf));
  }
  for (std::size_t k = 0; k + 1 < points.size(); ++k) {
    x.push_back(points[k].x + (points[k + 1].x - points[k].x) / 2);
  }
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> within(points.front().x, points.back().x);
  for (int i = 0; i < 2000; ++i) {
    x.push_back(within(random));
  }
  x.push_back(-0.0);
  x.push_back(0.0);
  return x;
}

std::unique_ptr<spline::CubicSpline> splineFor(const std::vector<Point>& points) {
  auto curve = std::make_unique<spline::CubicSpline>(static_cast<int>(points.size()));
  spline::computeCoefficients(*curve, points, spline::Solver::tridiagonal);
  return curve;
}

class SegmentIndexSpread : public testing::TestWithParam<const char*> {};

TEST_P(SegmentIndexSpread, ChoosesTheSegmentsOfTheBinarySearch) {
  for (const std::size_t count : {6u, 64u, 1000u}) {
    const std::vector<Point> points = pointsSpread(GetParam(), count, 7);
    const auto spline = splineFor(points);
    const spline::CubicSpline& curve = *spline;
    const spline::SegmentIndex index(curve, points);
    for (const double x : questionsFor(points, 8)) {
      EXPECT_EQ(index.segmentOf(x), spline::segmentOf(curve, points, x)) << "x = " << x;
    }
    // Left and right of the range, where it is asked by the curve's rules beyond.
    EXPECT_EQ(index.segmentOf(points.front().x - 1), 0u);
    EXPECT_EQ(index.segmentOf(points.back().x + 1), count - 2);
  }
}

TEST_P(SegmentIndexSpread, CurveBatchesGiveTheSingleCallsBits) {
  const std::vector<Point> points = pointsSpread(GetParam(), 500, 9);
  const spline::Curve curve(points, spline::Ends::natural());
  std::vector<double> x = questionsFor(points, 10);
  const double width = points.back().x - points.front().x;
  x.push_back(points.front().x - width / 3);  // beyond, for the rules that go there
  x.push_back(points.back().x + width / 7);
  for (const bool sorted : {false, true}) {
    if (sorted) {
      std::sort(x.begin(), x.end());
    }
    for (const spline::Extrapolate how :
         {spline::Extrapolate::cubic(), spline::Extrapolate::linear(),
          spline::Extrapolate::constant()}) {
      std::vector<double> values(x.size());
      std::vector<double> slopes(x.size());
      std::vector<double> curvatures(x.size());
      curve.values(x, values, how);
      curve.slopes(x, slopes, how);
      curve.secondDerivatives(x, curvatures, how);
      std::vector<double> inPlace = x;  // y may be x itself
      curve.values(inPlace, inPlace, how);
      for (std::size_t i = 0; i < x.size(); ++i) {
        EXPECT_TRUE(sameBits(inPlace[i], curve.value(x[i], how))) << x[i];
        EXPECT_TRUE(sameBits(values[i], curve.value(x[i], how))) << x[i];
        EXPECT_TRUE(sameBits(slopes[i], curve.slope(x[i], how))) << x[i];
        EXPECT_TRUE(sameBits(curvatures[i], curve.secondDerivative(x[i], how))) << x[i];
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Spreads, SegmentIndexSpread,
                         testing::Values("even", "jittered", "clustered", "geometric"));

TEST(SegmentIndex, RangeTooWideForItsWidthGuessesNothingAndStillFinds) {
  // The width x[n - 1] - x[0] overflows to infinity: every guess is bucket 0, and the
  // segments come from the steps and the binary search.
  const std::vector<Point> points{{-1e308, 0}, {-1e300, 1}, {0, 2}, {1e300, 3}, {1e308, 4}};
  const auto spline = splineFor(points);
  const spline::CubicSpline& curve = *spline;
  const spline::SegmentIndex index(curve, points);
  for (const double x : {-1e308, -5e307, -1e300, -1.0, 0.0, 1.0, 1e300, 5e307, 1e308}) {
    EXPECT_EQ(index.segmentOf(x), spline::segmentOf(curve, points, x)) << x;
  }
}

TEST(CurveBatch, RefusalNamesTheFirstRefusedIndexAndWritesNothing) {
  const std::vector<Point> points = pointsSpread("even", 200, 3);
  const spline::Curve curve(points, spline::Ends::natural());
  std::vector<double> x(400, 1.0);
  x[317] = 2000.5;
  x[350] = std::numeric_limits<double>::quiet_NaN();
  std::vector<double> y(x.size(), 7.0);
  try {
    curve.values(x, y);
    FAIL() << "no refusal";
  } catch (const spline::OutsideRange& refused) {
    EXPECT_NE(std::string(refused.what()).find("x[317] = 2000.5 is outside"), std::string::npos)
        << refused.what();
  }
  EXPECT_EQ(y, std::vector<double>(x.size(), 7.0));
  x[317] = 1.0;
  EXPECT_THROW(curve.values(x, y, spline::Extrapolate::linear()), spline::OutsideRange);  // NaN
  EXPECT_EQ(y, std::vector<double>(x.size(), 7.0));
}

}  // namespace
