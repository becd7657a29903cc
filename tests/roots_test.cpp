#include "spline/roots.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "same_bits.hpp"
#include "spline/cubic_spline.hpp"
#include "spline/curve.hpp"
#include "spline/interpolate.hpp"

namespace {

using spline::CubicSpline;
using spline::Point;

constexpr double kInf = std::numeric_limits<double>::infinity();

// One segment's coefficients, in t = x - x[k].
struct Cubic {
  double a = 0.0;
  double b = 0.0;
  double c = 0.0;
  double d = 0.0;
};

// A curve made of the given segments between the given x: each point's y is its segment's
// value at its left end (d), the last point's the last segment's value at its right end,
// so that evaluate agrees with the cubics.
struct Pieces {
  Pieces(const std::vector<double>& xs, const std::vector<Cubic>& cubics)
      : curve(static_cast<int>(xs.size())) {
    for (std::size_t k = 0; k < cubics.size(); ++k) {
      curve.a[k] = cubics[k].a;
      curve.b[k] = cubics[k].b;
      curve.c[k] = cubics[k].c;
      curve.d[k] = cubics[k].d;
      points.push_back({xs[k], cubics[k].d});
    }
    const std::size_t last = cubics.size() - 1;
    points.push_back(
        {xs.back(), spline::segmentValue(curve, static_cast<int>(last), xs.back() - xs[last])});
  }
  CubicSpline curve;
  std::vector<Point> points;
};

struct RootCase {
  const char* name;
  std::vector<double> x;
  std::vector<Cubic> cubics;
  double y;
  std::vector<spline::detail::Crossing> expected;
};

// Roots worked out by hand. Where a root is a double and f - y is computed exactly around
// it (every product and sum exact, or of the right sign), it is that double.
std::vector<RootCase> rootCases() {
  const double lastBelowOne = std::nextafter(1.0, 0.0);  // 1 - 2^-53
  const double lastBelowTwo = std::nextafter(2.0, 0.0);  // 2 - 2^-52
  return {
      // t^3 - 8 on [0, 4]: one simple root, at 2; the slope 3 t^2 is 0 only at the start.
      {"simple", {0.0, 4.0}, {{1.0, 0.0, 0.0, -8.0}}, 0.0, {{2.0, false}}},
      // The same curve, the value 8 taken by t^3.
      {"simple_shifted", {0.0, 4.0}, {{1.0, 0.0, 0.0, 0.0}}, 8.0, {{2.0, false}}},
      // x - 1 on [0, 1] stays below 0.125; t^3 on [1, 2] reaches it at t = 0.5.
      {"simple_second_segment",
       {0.0, 1.0, 2.0},
       {{0.0, 0.0, 1.0, -1.0}, {1.0, 0.0, 0.0, 0.0}},
       0.125,
       {{1.5, false}}},
      // (x - 1)^2 = x^2 - 2x + 1 touches 0 at its minimum x = 1, where every term is exact:
      // the turning place is found at 1 exactly and f is 0 there.
      {"double_root_touched", {0.0, 3.0}, {{0.0, 1.0, -2.0, 1.0}}, 0.0, {{1.0, false}}},
      // ... and a value below its minimum is never reached.
      {"below_minimum", {0.0, 3.0}, {{0.0, 1.0, -2.0, 1.0}}, -0.5, {}},
      // t (t - 2) is 0 at both ends of [0, 2], and -1 at its minimum t = 1.
      {"both_ends", {0.0, 2.0}, {{0.0, 1.0, -2.0, 0.0}}, 0.0, {{0.0, false}, {2.0, false}}},
      // x - 1 on two segments [0, 1], [1, 2]: the root is the shared point, listed once.
      {"at_knot",
       {0.0, 1.0, 2.0},
       {{0.0, 0.0, 1.0, -1.0}, {0.0, 0.0, 1.0, 0.0}},
       0.0,
       {{1.0, false}}},
      // |x - 1| on [0, 1], [1, 2]: touches 0 at the shared point, listed once.
      {"touching_knot",
       {0.0, 1.0, 2.0},
       {{0.0, 0.0, -1.0, 1.0}, {0.0, 0.0, 1.0, 0.0}},
       0.0,
       {{1.0, false}}},
      // Up 0 -> 1, flat at 1 on [1, 2], down to 0 on [2, 3]: y = 1 is the flat segment's
      // two ends, each once and marked; y = 0.5 crosses each slope once, at 0.5 and 2.5.
      {"constant_segment",
       {0.0, 1.0, 2.0, 3.0},
       {{0.0, 0.0, 1.0, 0.0}, {0.0, 0.0, 0.0, 1.0}, {0.0, 0.0, -1.0, 1.0}},
       1.0,
       {{1.0, true}, {2.0, true}}},
      {"constant_segment_other_value",
       {0.0, 1.0, 2.0, 3.0},
       {{0.0, 0.0, 1.0, 0.0}, {0.0, 0.0, 0.0, 1.0}, {0.0, 0.0, -1.0, 1.0}},
       0.5,
       {{0.5, false}, {2.5, false}}},
      // Two flat segments in a row at the start: their three ends, once each.
      {"constant_segments_in_a_row",
       {0.0, 1.0, 2.0, 3.0},
       {{0.0, 0.0, 0.0, 2.0}, {0.0, 0.0, 0.0, 2.0}, {0.0, 0.0, 1.0, 2.0}},
       2.0,
       {{0.0, true}, {1.0, true}, {2.0, true}}},
      // t - (1 - 2^-53) on [0, 1]: 0 exactly at the last double of the segment, below the
      // shared point 1 where the next segment starts.
      {"last_double_exact",
       {0.0, 1.0, 2.0},
       {{0.0, 0.0, 1.0, -lastBelowOne}, {0.0, 0.0, 1.0, 1.0 - lastBelowOne}},
       0.0,
       {{lastBelowOne, false}}},
      // t - (1 - 2^-53) on [1, 2]: the root 2 - 2^-53 lies halfway between the last double
      // 2 - 2^-52, where f is -2^-53, and 2, where it is 2^-53; the tie goes to the left.
      {"last_double_tie",
       {1.0, 2.0},
       {{0.0, 0.0, 1.0, -lastBelowOne}},
       0.0,
       {{lastBelowTwo, false}}},
  };
}

TEST(FindRoots, TableOfCurvesWithKnownRoots) {
  for (const RootCase& test : rootCases()) {
    SCOPED_TRACE(test.name);
    const Pieces pieces(test.x, test.cubics);
    const std::vector<spline::detail::Crossing> roots =
        spline::detail::findRoots(pieces.curve, pieces.points, test.y);
    ASSERT_EQ(roots.size(), test.expected.size());
    for (std::size_t i = 0; i < roots.size(); ++i) {
      EXPECT_TRUE(sameBits(roots[i].x, test.expected[i].x)) << "root " << i;
      EXPECT_EQ(roots[i].constantSegment, test.expected[i].constantSegment) << "root " << i;
    }
  }
}

// f - y as findRoots computes it.
double offset(const Pieces& pieces, double x, double y) {
  return spline::evaluate(pieces.curve, pieces.points, x) - y;
}

// (t - 2)^3 = t^3 - 6 t^2 + 12 t - 8 on [0, 4]: its slope 3 (t - 2)^2 is 0 only at its
// vertex t = 2 (found exactly: 6 / 3), so the segment is one monotone piece and the triple
// root is found once. Near 2 the computed f is the rounding of terms up to 24, an error below
// 4 x 24 x 2^-53 ~ 1.1e-14, so the root is within the cube root of that, 2.3e-5, of 2; and
// it is the better of two neighbouring doubles across which f - y changes sign.
TEST(FindRoots, TripleRootIsFoundOnceNearItsPlace) {
  const Pieces pieces({0.0, 4.0}, {{1.0, -6.0, 12.0, -8.0}});
  const auto roots = spline::detail::findRoots(pieces.curve, pieces.points, 0.0);
  ASSERT_EQ(roots.size(), 1U);
  const double r = roots[0].x;
  EXPECT_NEAR(r, 2.0, 2.3e-5);
  const double here = offset(pieces, r, 0.0);
  const double below = offset(pieces, std::nextafter(r, -kInf), 0.0);
  const double above = offset(pieces, std::nextafter(r, kInf), 0.0);
  EXPECT_TRUE(here == 0.0 || (here < 0.0) != (below < 0.0) || (here < 0.0) != (above < 0.0));
}

struct TurnCase {
  const char* name;
  std::vector<double> x;
  std::vector<Cubic> cubics;
  std::vector<spline::detail::Turn> expected;
  double xTolerance = 0.0;  // 0: the very bits
  double yTolerance = 0.0;
};

std::vector<TurnCase> turnCases() {
  return {
      // (x - 1)^2: a minimum at 1, where the slope 2x - 2 is exactly 0.
      {"parabola", {0.0, 3.0}, {{0.0, 1.0, -2.0, 1.0}}, {{1.0, 0.0, false}}},
      // -(x - 1)^2 + 3 = -x^2 + 2x + 2: a maximum at 1 of 3.
      {"upside_down", {0.0, 3.0}, {{0.0, -1.0, 2.0, 2.0}}, {{1.0, 3.0, true}}},
      // t^3 - 6t^2 + 9t - 2 on [0, 4], slope 3t^2 - 12t + 9 = 3 (t - 1)(t - 3): a maximum
      // at 1 (y = 2) and a minimum at 3 (y = -2). The computed slope's terms (up to 12 t)
      // round by up to about 9 x 2^-52 near them, where the slope changes by 6 x 2^-52 a
      // double: the bisection may stop a couple of doubles away.
      {"cubic_two_turns",
       {0.0, 4.0},
       {{1.0, -6.0, 9.0, -2.0}},
       {{1.0, 2.0, true}, {3.0, -2.0, false}},
       4e-15,
       1e-14},
      // (t - 1)^3 on [0, 2], x^3 about x = 1: its slope 3 (t - 1)^2 is 0 at the vertex,
      // exactly, and never changes sign; no extremum, and the ends are not listed.
      {"monotone", {0.0, 2.0}, {{1.0, -3.0, 3.0, -1.0}}, {}},
      // |x - 1| on [0, 1], [1, 2]: a minimum at the shared point, where the slope goes
      // from -1 to 1.
      {"corner_minimum",
       {0.0, 1.0, 2.0},
       {{0.0, 0.0, -1.0, 1.0}, {0.0, 0.0, 1.0, 0.0}},
       {{1.0, 0.0, false}}},
      // 1 - |x - 1|: a maximum there.
      {"corner_maximum",
       {0.0, 1.0, 2.0},
       {{0.0, 0.0, 1.0, 0.0}, {0.0, 0.0, -1.0, 1.0}},
       {{1.0, 1.0, true}}},
      // x^2 - 2x on [0, 1], then t^2 - 1 on [1, 2]: a minimum at the shared point 1 where
      // the slope is exactly 0 on both sides (2t - 2 at t = 1, and c = 0). Neither side's
      // slope has a strict sign there, so it is not listed.
      {"flat_knot", {0.0, 1.0, 2.0}, {{0.0, 1.0, -2.0, 0.0}, {0.0, 1.0, 0.0, -1.0}}, {}},
      // x^2 - 2x on [0, 2] (minimum -1 at 1, inside) then a straight rise: the first
      // segment's slope ends at 2, the second's is 2: no change at the point.
      {"inside_then_line",
       {0.0, 2.0, 3.0},
       {{0.0, 1.0, -2.0, 0.0}, {0.0, 0.0, 2.0, 0.0}},
       {{1.0, -1.0, false}}},
  };
}

TEST(FindExtrema, TableOfCurvesWithKnownTurns) {
  for (const TurnCase& test : turnCases()) {
    SCOPED_TRACE(test.name);
    const Pieces pieces(test.x, test.cubics);
    const auto turns = spline::detail::findExtrema(pieces.curve, pieces.points);
    ASSERT_EQ(turns.size(), test.expected.size());
    for (std::size_t i = 0; i < turns.size(); ++i) {
      if (test.xTolerance == 0.0) {
        EXPECT_TRUE(sameBits(turns[i].x, test.expected[i].x)) << "turn " << i;
        EXPECT_TRUE(sameBits(turns[i].y, test.expected[i].y)) << "turn " << i;
      } else {
        EXPECT_NEAR(turns[i].x, test.expected[i].x, test.xTolerance) << "turn " << i;
        EXPECT_NEAR(turns[i].y, test.expected[i].y, test.yTolerance) << "turn " << i;
        EXPECT_TRUE(
            sameBits(turns[i].y, spline::evaluate(pieces.curve, pieces.points, turns[i].x)));
      }
      EXPECT_EQ(turns[i].maximum, test.expected[i].maximum) << "turn " << i;
    }
  }
}

TEST(ThirdDerivative, IsSixTimesTheCubicOfTheSegmentOfTheValue) {
  const Pieces pieces({0.0, 1.0, 2.0}, {{0.5, 1.0, 0.0, 0.0}, {-0.25, 0.0, 0.0, 1.5}});
  const std::vector<std::pair<double, double>> cases = {
      {0.0, 3.0}, {0.5, 3.0}, {1.0, -1.5}, {1.5, -1.5}, {2.0, -1.5}};
  for (const auto& [x, expected] : cases) {
    EXPECT_TRUE(
        sameBits(spline::detail::evaluateThirdDerivative(pieces.curve, pieces.points, x), expected))
        << "x = " << x;
  }
}

// The public face: the hermite curve through (0, -8) and (4, 56) with slopes 0 and 48 is
// t^3 - 8, every coefficient an exact small integer.
TEST(CurveSolve, HermiteCubicThroughTheLibrary) {
  const std::vector<Point> points = {{0.0, -8.0}, {4.0, 56.0}};
  const std::vector<double> slopes = {0.0, 48.0};
  const spline::Curve curve(points, spline::Method::hermite(slopes));
  const spline::Segment s = curve.segment(0);
  ASSERT_EQ(s.a, 1.0);
  ASSERT_EQ(s.b, 0.0);
  ASSERT_EQ(s.c, 0.0);
  ASSERT_EQ(s.d, -8.0);
  const auto roots = curve.solve(0.0);
  ASSERT_EQ(roots.size(), 1U);
  EXPECT_TRUE(sameBits(roots[0].x, 2.0));
  EXPECT_FALSE(roots[0].constant);
  const auto atEnds = curve.solve(56.0);
  ASSERT_EQ(atEnds.size(), 1U);
  EXPECT_TRUE(sameBits(atEnds[0].x, 4.0));
  EXPECT_TRUE(curve.solve(57.0).empty());
  EXPECT_TRUE(curve.extrema().empty());
  EXPECT_TRUE(sameBits(curve.thirdDerivative(1.0), 6.0));
}

// A hermite curve up, flat and down and up again. With slopes 1, 0, 0, -1, 1 at x = 0 .. 4
// its segments are t + t^2 - t^3 (rising to 1, its slope 0 only at its end), the constant
// 1, 1 - 2t^2 + t^3 (falling to 0) and -t + 4t^2 - 2t^3 (back up to 1, its slope
// -1 + 8t - 6t^2 changing sign at t = (4 - sqrt(10)) / 6 and beyond the segment).
TEST(CurveSolve, ConstantSegmentAndTurns) {
  const std::vector<Point> points = {{0.0, 0.0}, {1.0, 1.0}, {2.0, 1.0}, {3.0, 0.0}, {4.0, 1.0}};
  const std::vector<double> slopes = {1.0, 0.0, 0.0, -1.0, 1.0};
  const spline::Curve curve(points, spline::Method::hermite(slopes));
  const spline::Segment flat = curve.segment(1);
  ASSERT_EQ(flat.a, 0.0);
  ASSERT_EQ(flat.b, 0.0);
  ASSERT_EQ(flat.c, 0.0);
  ASSERT_EQ(flat.d, 1.0);
  const auto roots = curve.solve(1.0);
  // 1 is reached at x = 1 and 2 (the flat segment, its ends marked) and at x = 4, the end.
  ASSERT_EQ(roots.size(), 3U);
  EXPECT_TRUE(sameBits(roots[0].x, 1.0));
  EXPECT_TRUE(roots[0].constant);
  EXPECT_TRUE(sameBits(roots[1].x, 2.0));
  EXPECT_TRUE(roots[1].constant);
  EXPECT_TRUE(sameBits(roots[2].x, 4.0));
  EXPECT_FALSE(roots[2].constant);
  // The one turn: the minimum inside the last segment. The flat segment's ends have slope
  // 0 on one side, not a strict change of sign; at 3 the slope is -1 on both sides.
  const auto turns = curve.extrema();
  ASSERT_EQ(turns.size(), 1U);
  EXPECT_NEAR(turns[0].x, 3.0 + (4.0 - std::sqrt(10.0)) / 6.0, 1e-12);
  EXPECT_FALSE(turns[0].maximum);
  EXPECT_TRUE(sameBits(turns[0].y, curve.value(turns[0].x)));
}

TEST(CurveSolve, RefusesAValueThatIsNotFinite) {
  const std::vector<Point> points = {{0.0, 0.0}, {1.0, 1.0}, {2.0, 0.0}, {3.0, 1.0}};
  const spline::Curve curve(points);
  for (const double y : {std::numeric_limits<double>::quiet_NaN(), kInf, -kInf}) {
    EXPECT_THROW((void)curve.solve(y), std::invalid_argument) << y;
  }
  EXPECT_THROW((void)curve.thirdDerivative(3.5), spline::OutsideRange);
  EXPECT_THROW((void)curve.thirdDerivative(std::numeric_limits<double>::quiet_NaN()),
               spline::OutsideRange);
}

// Roots in a range, continued beyond the points by a rule: on the Hermite cubic through
// (0, 0) and (1, 1) with slopes 1 and 1, which is y = x exactly (a = b = 0, c = 1), and so is
// its cubic and linear continuation; the constant rule continues it as 0 and 1. Each root is
// a double where the curve is exactly y, or a stretch's end.
TEST(CurveSolve, InARangeAndBeyondThePoints) {
  const std::vector<Point> line{{0.0, 0.0}, {1.0, 1.0}};
  const std::vector<double> slopes{1.0, 1.0};
  const spline::Curve curve(line, spline::Method::hermite(slopes));
  using spline::Extrapolate;
  struct Case {
    double y, lo, hi;
    Extrapolate how;
    std::vector<spline::Root> roots;
  };
  const std::vector<Case> cases{
      {0.5, 0.0, 1.0, Extrapolate::refuse(), {{0.5, false}}},
      {0.0, 0.0, 1.0, Extrapolate::refuse(), {{0.0, false}}},  // exactly at lo
      {1.0, 0.0, 1.0, Extrapolate::refuse(), {{1.0, false}}},  // exactly at hi
      {0.25, 0.5, 1.0, Extrapolate::refuse(), {}},             // inside the points, not the range
      {-2.0, -3.0, 1.0, Extrapolate::linear(), {{-2.0, false}}},
      {3.0, 0.0, 5.0, Extrapolate::cubic(), {{3.0, false}}},
      {-2.0, -3.0, -1.0, Extrapolate::cubic(), {{-2.0, false}}},  // beyond alone
      // The right continuation is 1 from x = 1 on: one stretch, listed by its ends, the
      // point's root merged into it.
      {1.0, 0.5, 4.0, Extrapolate::constant(), {{1.0, true}, {4.0, true}}},
      {0.0, -2.0, 0.5, Extrapolate::constant(), {{-2.0, true}, {0.0, true}}},
  };
  for (const Case& c : cases) {
    const std::vector<spline::Root> roots = curve.solve(c.y, c.lo, c.hi, c.how);
    ASSERT_EQ(roots.size(), c.roots.size()) << c.y << " in [" << c.lo << ", " << c.hi << "]";
    for (std::size_t i = 0; i < roots.size(); ++i) {
      EXPECT_TRUE(sameBits(roots[i].x, c.roots[i].x)) << c.y << ": " << roots[i].x;
      EXPECT_EQ(roots[i].constant, c.roots[i].constant) << c.y << ": " << roots[i].x;
    }
  }
}

TEST(CurveSolve, AConstantStretchEndsAtTheRange) {
  // pchip through three equal y is constant: every point is a stretch's end; the stretch is
  // cut at lo and hi.
  const std::vector<Point> flat{{0.0, 1.0}, {1.0, 1.0}, {2.0, 1.0}};
  const spline::Curve curve(flat, spline::Method::pchip());
  const std::vector<spline::Root> roots = curve.solve(1.0, 0.5, 1.5, spline::Extrapolate::refuse());
  ASSERT_EQ(roots.size(), 3U);
  EXPECT_EQ(roots[0].x, 0.5);
  EXPECT_EQ(roots[1].x, 1.0);
  EXPECT_EQ(roots[2].x, 1.5);
  EXPECT_TRUE(roots[0].constant && roots[1].constant && roots[2].constant);
}

TEST(CurveSolve, RefusesARangeItCannotSearch) {
  const std::vector<Point> points{{0.0, 0.0}, {1.0, 2.0}, {2.0, 1.0}};
  const spline::Curve curve(points, spline::Method::pchip());
  using spline::Extrapolate;
  EXPECT_THROW((void)curve.solve(1.0, 1.5, 0.5, Extrapolate::refuse()), std::invalid_argument);
  EXPECT_THROW((void)curve.solve(1.0, -1.0, 1.0, Extrapolate::refuse()), spline::OutsideRange);
  EXPECT_THROW((void)curve.solve(1.0, 0.0, 3.0, Extrapolate::refuse()), spline::OutsideRange);
  EXPECT_THROW((void)curve.solve(1.0, -kInf, 1.0, Extrapolate::linear()), spline::OutsideRange);
  EXPECT_THROW((void)curve.solve(std::nan(""), 0.0, 1.0, Extrapolate::refuse()),
               std::invalid_argument);
  EXPECT_THROW((void)curve.solve(1.0, -5.0, 1.0, Extrapolate::periodic()), std::invalid_argument);
}

TEST(CurveSolve, MovedFromCurveHasNoRootsNorExtrema) {
  const std::vector<Point> points = {{0.0, 0.0}, {1.0, 1.0}, {2.0, 0.0}, {3.0, 1.0}};
  spline::Curve curve(points);
  const std::size_t roots = curve.solve(0.0).size();
  const std::size_t turns = curve.extrema().size();
  // 0 is reached at the points x = 0 and 2 at least; the curve turns between 0 and 3.
  ASSERT_GE(roots, 2U);
  ASSERT_GE(turns, 1U);
  const spline::Curve taken(std::move(curve));
  // NOLINTNEXTLINE(bugprone-use-after-move): what a moved-from curve does is the point
  EXPECT_TRUE(curve.solve(0.0).empty());
  EXPECT_TRUE(curve.extrema().empty());
  EXPECT_THROW((void)curve.thirdDerivative(1.0), spline::OutsideRange);
  EXPECT_EQ(taken.solve(0.0).size(), roots);
  EXPECT_EQ(taken.extrema().size(), turns);
}

// Random curves of several kinds.
enum class Kind { straightLast, natural, pchip };

spline::Curve randomCurve(std::mt19937_64& random, Kind kind, std::vector<Point>& points) {
  std::uniform_int_distribution<int> count(2, 12);
  std::uniform_real_distribution<double> gap(0.05, 3.0);
  std::uniform_real_distribution<double> height(-5.0, 5.0);
  const int n = std::max(count(random), kind == Kind::straightLast
                                            ? spline::minPointCount(spline::Ends::straightLast())
                                            : 3);
  points.clear();
  double x = height(random);
  for (int i = 0; i < n; ++i) {
    points.push_back({x, height(random)});
    x += gap(random);
  }
  switch (kind) {
    case Kind::straightLast:
      return spline::Curve(points);
    case Kind::natural:
      return spline::Curve(points, spline::Ends::natural());
    case Kind::pchip:
      break;
  }
  return spline::Curve(points, spline::Method::pchip());
}

// Every root is 0, or the better of two neighbouring doubles across which f - y changes
// sign; on its other side f - y is no smaller, but for the rounding of the cubic's terms (a
// few ulps of their sizes: the computed curve need not be monotone from one double to the
// next). The roots are strictly increasing.
void checkRoots(const spline::Curve& curve, double y) {
  const auto roots = curve.solve(y);
  const auto pts = curve.points();
  for (std::size_t i = 0; i < roots.size(); ++i) {
    const double r = roots[i].x;
    ASSERT_GE(r, curve.xMin());
    ASSERT_LE(r, curve.xMax());
    if (i > 0) {
      ASSERT_LT(roots[i - 1].x, r);
    }
    const double here = curve.value(r) - y;
    if (here == 0.0) {
      continue;
    }
    // The sizes of the terms of the segment of r, and of y.
    std::size_t k = 0;
    while (k + 2 < pts.size() && pts[k + 1].x <= r) {
      ++k;
    }
    const spline::Segment s = curve.segment(k);
    const double t = std::fabs(r - s.x);
    const double terms = std::fabs(s.a) * t * t * t + std::fabs(s.b) * t * t + std::fabs(s.c) * t +
                         std::fabs(s.d) + std::fabs(y);
    const double noise = 8 * std::numeric_limits<double>::epsilon() * terms;
    bool bracketed = false;
    for (const double direction : {-kInf, kInf}) {
      const double next = std::nextafter(r, direction);
      if (next < curve.xMin() || next > curve.xMax()) {
        continue;
      }
      const double there = curve.value(next) - y;
      const bool changes = (here < 0.0 && there > 0.0) || (here > 0.0 && there < 0.0);
      if (changes && std::fabs(here) <= std::fabs(there)) {
        bracketed = true;
      }
      EXPECT_LE(std::fabs(here), std::fabs(there) + noise) << "root " << r << " of y = " << y;
    }
    EXPECT_TRUE(bracketed) << "root " << r << " of y = " << y;
  }
}

// Segment k's own slope polynomial at x.
double segmentSlope(const spline::Curve& curve, std::size_t k, double x) {
  const spline::Segment s = curve.segment(k);
  const double t = x - s.x;
  return ((s.a * 3) * t + s.b * 2) * t + s.c;
}

// Whether the slope turns at x as a maximum (or minimum) should: at a point shared by two
// segments, the left segment's slope at its end and the right one's c of strictly opposite
// signs; or, for a segment that holds x (inside, or as an end), its own slope polynomial 0 at
// x or going across x and one neighbouring double from the turn's left sign to its right one.
bool turnsAt(const spline::Curve& curve, double x, bool maximum) {
  const auto leftSign = [maximum](double v) { return maximum ? v > 0.0 : v < 0.0; };
  const auto rightSign = [maximum](double v) { return maximum ? v < 0.0 : v > 0.0; };
  const auto pts = curve.points();
  std::vector<std::size_t> segments;
  for (std::size_t k = 0; k + 1 < pts.size(); ++k) {
    if (pts[k].x <= x && x <= pts[k + 1].x) {
      segments.push_back(k);
    }
  }
  for (std::size_t j = 1; j + 1 < pts.size(); ++j) {
    if (pts[j].x == x && leftSign(segmentSlope(curve, j - 1, x)) && rightSign(curve.segment(j).c)) {
      return true;
    }
  }
  for (const std::size_t k : segments) {
    const double here = segmentSlope(curve, k, x);
    if (here == 0.0 ||
        (leftSign(here) && rightSign(segmentSlope(curve, k, std::nextafter(x, kInf)))) ||
        (rightSign(here) && leftSign(segmentSlope(curve, k, std::nextafter(x, -kInf))))) {
      return true;
    }
  }
  return false;
}

// Between consecutive extrema (and the range's ends) the curve is monotone, within a few
// ulps of its size, and each extremum's slope has opposite signs on its two sides.
void checkExtrema(const spline::Curve& curve) {
  const auto turns = curve.extrema();
  double scale = 1.0;
  for (const Point& p : curve.points()) {
    scale = std::max(scale, std::fabs(p.y));
  }
  const double tolerance = 8 * std::numeric_limits<double>::epsilon() * scale;
  std::vector<double> ends = {curve.xMin()};
  for (std::size_t i = 0; i < turns.size(); ++i) {
    const double x = turns[i].x;
    ASSERT_GT(x, ends.back());
    EXPECT_LT(x, curve.xMax());  // the range's ends are not listed
    EXPECT_TRUE(sameBits(turns[i].y, curve.value(x)));
    ends.push_back(x);
    EXPECT_TRUE(turnsAt(curve, x, turns[i].maximum))
        << (turns[i].maximum ? "maximum" : "minimum") << " at " << x;
  }
  ends.push_back(curve.xMax());
  // A point where the slope is exactly 0 on one side (pchip's flat points) is not a strict
  // change of sign, so not listed: the curve may turn there. Split the checks there too.
  std::vector<double> cuts;
  for (std::size_t k = 1; k + 1 < curve.points().size(); ++k) {
    if (curve.segment(k).c == 0.0) {
      cuts.push_back(curve.points()[k].x);
    }
  }
  std::vector<double> stops = ends;
  stops.insert(stops.end(), cuts.begin(), cuts.end());
  std::sort(stops.begin(), stops.end());
  for (std::size_t i = 0; i + 1 < stops.size(); ++i) {
    const double lo = stops[i];
    const double hi = stops[i + 1];
    if (!(lo < hi)) {
      continue;
    }
    constexpr int kSamples = 64;
    const double first = curve.value(lo);
    const double last = curve.value(hi);
    const double direction = last >= first ? 1.0 : -1.0;
    double previous = first;
    for (int s = 1; s <= kSamples; ++s) {
      const double x = s == kSamples ? hi : lo + (hi - lo) * s / kSamples;
      const double v = curve.value(std::min(x, hi));
      EXPECT_GE((v - previous) * direction, -tolerance)
          << "not monotone on [" << lo << ", " << hi << "] at " << x;
      previous = v;
    }
  }
}

TEST(RootsProperty, RandomCurvesOfSeveralKinds) {
  std::mt19937_64 random(0x726f6f7473ULL);
  std::vector<Point> points;
  for (const Kind kind : {Kind::straightLast, Kind::natural, Kind::pchip}) {
    for (int round = 0; round < 150; ++round) {
      SCOPED_TRACE("kind " + std::to_string(static_cast<int>(kind)) + " round " +
                   std::to_string(round));
      const spline::Curve curve = randomCurve(random, kind, points);
      std::uniform_real_distribution<double> level(-6.0, 6.0);
      checkRoots(curve, level(random));
      checkRoots(curve, level(random));
      // A point's own y: a root exactly there.
      const double knotY = points[static_cast<std::size_t>(round) % points.size()].y;
      checkRoots(curve, knotY);
      const auto atKnot = curve.solve(knotY);
      const double knotX = points[static_cast<std::size_t>(round) % points.size()].x;
      EXPECT_TRUE(std::any_of(atKnot.begin(), atKnot.end(),
                              [knotX](const spline::Root& r) { return r.x == knotX; }));
      checkExtrema(curve);
    }
  }
}

}  // namespace
