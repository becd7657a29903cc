// spline::Curve made with ties (spline/ties.hpp): runs of equal x merged into one point
// before the curve is built. The merged points expected here come from Python floats, each
// run's sum taken from 0 in the order of the points and divided by the run's count:
//   ((0 + 0.1) + 0.2) + 0.3 = 0x1.3333333333334p-1, / 3 = 0x1.999999999999bp-3
// where 0.1 + (0.2 + 0.3) would give 0x1.9999999999999p-3 and the exact mean of the three
// doubles 0x1.999999999999ap-3, so that only the order written gives these bits.

#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "same_bits.hpp"
#include "spline/curve.hpp"
#include "spline/ties.hpp"

namespace {

using spline::Curve;
using spline::Ends;
using spline::Method;
using spline::Point;
using spline::Ties;

// Three runs of ties: three points at x = 1, two at x = 3, two at x = 4.
const std::vector<Point> kTied{{0, 1}, {1, 0.1}, {1, 0.2}, {1, 0.3}, {2, 3},
                               {3, 5}, {3, 6},   {4, 2},   {4, -1},  {5, 0}};
const std::vector<double> kTiedSlopes{0.5, 0.1, 0.7, 0.25, 1, 2, -1, 0, 4, 3};

struct Merge {
  Ties ties;
  std::vector<Point> points;
  std::vector<double> slopes;
};

const std::vector<Merge>& merges() {
  static const std::vector<Merge> table{
      // 0.1, 0.7, 0.25 summed from 0 and divided by 3: 0x1.6666666666665p-2.
      {Ties::mean,
       {{0, 1}, {1, 0x1.999999999999bp-3}, {2, 3}, {3, 5.5}, {4, 0.5}, {5, 0}},
       {0.5, 0x1.6666666666665p-2, 1, 0.5, 2, 3}},
      {Ties::first, {{0, 1}, {1, 0.1}, {2, 3}, {3, 5}, {4, 2}, {5, 0}}, {0.5, 0.1, 1, 2, 0, 3}},
      {Ties::last, {{0, 1}, {1, 0.3}, {2, 3}, {3, 6}, {4, -1}, {5, 0}}, {0.5, 0.25, 1, -1, 4, 3}},
  };
  return table;
}

void expectSameCurve(const Curve& actual, const Curve& expected, const std::string& what) {
  ASSERT_EQ(actual.points().size(), expected.points().size()) << what;
  for (std::size_t i = 0; i < actual.points().size(); ++i) {
    EXPECT_TRUE(sameBits(actual.points()[i].x, expected.points()[i].x)) << what << " x " << i;
    EXPECT_TRUE(sameBits(actual.points()[i].y, expected.points()[i].y)) << what << " y " << i;
  }
  for (std::size_t k = 0; k < actual.segmentCount(); ++k) {
    const spline::Segment a = actual.segment(k);
    const spline::Segment b = expected.segment(k);
    EXPECT_TRUE(sameBits(a.a, b.a) && sameBits(a.b, b.b) && sameBits(a.c, b.c) &&
                sameBits(a.d, b.d))
        << what << " segment " << k;
  }
}

TEST(Ties, EveryMethodIsTheCurveThroughTheMergedPoints) {
  const std::vector<std::pair<std::string, Method>> methods{
      {"spline", Method::spline()},
      {"natural", Method::spline(Ends::natural())},
      {"not-a-knot", Method::spline(Ends::notAKnot())},
      {"clamped", Method::spline(Ends::clamped(1, -2))},
      {"pchip", Method::pchip()},
      {"akima", Method::akima()},
      {"makima", Method::makima()},
      {"steffen", Method::steffen()},
  };
  for (const Merge& merge : merges()) {
    for (const auto& [name, method] : methods) {
      const Curve tied(kTied, method, merge.ties);
      expectSameCurve(tied, Curve(merge.points, method), name);
    }
  }
}

TEST(Ties, HermiteSlopesAreMergedAsY) {
  for (const Merge& merge : merges()) {
    const Curve tied(kTied, Method::hermite(kTiedSlopes), merge.ties);
    const Curve expected(merge.points, Method::hermite(merge.slopes));
    expectSameCurve(tied, expected, "hermite");
    ASSERT_EQ(tied.method().slopes().size(), merge.slopes.size());
    for (std::size_t i = 0; i < merge.slopes.size(); ++i) {
      EXPECT_TRUE(sameBits(tied.method().slopes()[i], merge.slopes[i])) << i;
    }
  }
}

TEST(Ties, SeparateXAndYAreMergedAsThePoints) {
  std::vector<double> x;
  std::vector<double> y;
  for (const Point& p : kTied) {
    x.push_back(p.x);
    y.push_back(p.y);
  }
  for (const Merge& merge : merges()) {
    expectSameCurve(Curve(x, y, Method::pchip(), merge.ties), Curve(merge.points, Method::pchip()),
                    "x and y");
  }
}

TEST(Ties, PointsWithoutTiesAreKeptAsTheyAre) {
  // A point of its own is not summed: -0 stays -0 (0 + -0 would be +0).
  const std::vector<Point> points{{0, -0.0}, {1, 2}, {2, 0.1}, {3, 4}};
  for (const Ties ties : {Ties::mean, Ties::first, Ties::last}) {
    expectSameCurve(Curve(points, Method::spline(), ties), Curve(points, Method::spline()),
                    "no ties");
  }
}

TEST(Ties, RefusalsNameThePointAsGiven) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::vector<Point> points;
    Method method;
    Ties ties;
    std::size_t index;
    const char* what;
  };
  const std::vector<Case> cases{
      {{{0, 1}, {1, 3}, {1, 2}, {4, 5}},
       Method::spline(),
       Ties::refuse,
       2,
       "spline::Curve: point 2: x = 1 is not greater than x = 1 of point 1"},
      {{{0, 1}, {1, 3}, {1, 2}, {0.5, 5}, {4, 5}},
       Method::pchip(),
       Ties::mean,
       3,
       "spline::Curve: point 3: x = 0.5 is smaller than x = 1 of point 2"},
      {{{0, 1}, {1, 3}, {1, kNaN}, {4, 5}},
       Method::pchip(),
       Ties::first,
       2,
       "spline::Curve: point 2: y is not a finite number: nan"},
      // Too few distinct x, counted after merging: 5 points, 3 of them distinct.
      {{{0, 1}, {0, 2}, {1, 3}, {2, 2}, {2, 5}},
       Method::spline(),
       Ties::last,
       3,
       "spline::Curve: needs at least 4 points, found 3"},
      {{{0, 1}, {0, 2}},
       Method::akima(),
       Ties::mean,
       1,
       "spline::Curve: needs at least 2 points, found 1"},
      // Slopes are checked against the points as given, before merging.
      {{{0, 1}, {1, 3}, {1, 2}, {4, 5}},
       Method::hermite(std::vector<double>{1, 2, 3}),
       Ties::mean,
       3,
       "spline::Curve: 4 points but 3 slopes"},
      {{{0, 1}, {1, 3}, {1, 2}, {4, 5}},
       Method::hermite(std::vector<double>{1, 2, kNaN, 0}),
       Ties::first,
       2,
       "spline::Curve: point 2: the slope is not a finite number: nan"},
      // Periodic ends ask the merged first and last y to be equal: 1 and (5 + 2) / 2.
      {{{0, 1}, {1, 3}, {2, 2}, {3, 0}, {4, 5}, {4, 2}},
       Method::spline(Ends::periodic()),
       Ties::mean,
       4,
       "spline::Curve: periodic ends need the first and the last y equal, got y = 1 and y = 3.5"},
      // Finite y and slopes whose sum is not: 1.5e308 + 1.5e308 is inf, whose half is no
      // point's y (nor the mean of the two, 1.5e308, which this sum cannot give).
      {{{0, 1}, {1, 1.5e308}, {1, 1.5e308}, {2, 2}, {3, 0}},
       Method::spline(),
       Ties::mean,
       1,
       "spline::Curve: points 1 to 2, of x = 1: the sum of their y is outside the range of "
       "double"},
      {{{0, 1}, {1, 2}, {1, 3}, {1, 4}, {2, 2}, {3, 0}},
       Method::hermite(std::vector<double>{0, 1e308, 1e308, -1e307, 0, 0}),
       Ties::mean,
       1,
       "spline::Curve: points 1 to 3, of x = 1: the sum of their slopes is outside the range "
       "of double"},
  };
  for (const Case& c : cases) {
    try {
      const Curve curve(c.points, c.method, c.ties);
      ADD_FAILURE() << "accepted: " << c.what;
    } catch (const spline::InvalidPoints& e) {
      EXPECT_STREQ(e.what(), c.what);
      EXPECT_EQ(e.index(), c.index) << c.what;
    }
  }
  // The periodic curve whose merged ends agree is made: 1 and (0 + 2) / 2.
  const std::vector<Point> periodic{{0, 1}, {1, 3}, {2, 2}, {3, 0}, {4, 0}, {4, 2}};
  EXPECT_EQ(Curve(periodic, Method::spline(Ends::periodic()), Ties::mean).points().back().y, 1.0);
}

}  // namespace
