#include "spline/curve.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "input_points.hpp"
#include "same_bits.hpp"
#include "spline/cubic_spline.hpp"

namespace {

using spline::Curve;
using spline::Ends;
using spline::Point;
using spline::Segment;

constexpr double kInf = std::numeric_limits<double>::infinity();
const std::array<Point, 4> kFourPoints{{{0, 1}, {1, 3}, {3, 2}, {4, 5}}};

void expectSegment(const Segment& actual, const Segment& expected) {
  EXPECT_TRUE(sameBits(actual.x, expected.x)) << "x";
  EXPECT_TRUE(sameBits(actual.a, expected.a)) << "a";
  EXPECT_TRUE(sameBits(actual.b, expected.b)) << "b";
  EXPECT_TRUE(sameBits(actual.c, expected.c)) << "c";
  EXPECT_TRUE(sameBits(actual.d, expected.d)) << "d";
}

TEST(Curve, BuiltInPointsGiveTheReportsCoefficients) {
  // The built-in report's coefficients, from a separate double-precision calculation in the
  // same order of operations.
  const std::array<Segment, 5> expected{{
      {2041.68, -0x1.e80885a391c3ap-22, 0x0.0p+0, 0x1.33219d718f9bap+0, 0x1.89e5c28f5c28fp+10},
      {2830.84, 0x1.2d610004b3fbfp-23, -0x1.1a1510d2b3463p-10, 0x1.66f666d5aff39p-2,
       0x1.1f5fae147ae14p+11},
      {3685.07, 0x1.e47d01578ee01p-20, -0x1.779ad649568c3p-11, -0x1.2e3dcd614ef29p+0,
       0x1.db2d70a3d70a4p+10},
      {4191.15, -0x1.0370ac3cb7860p-20, 0x1.09437b0b13239p-9, -0x1.09b886f187464p-1,
       0x1.526ae147ae148p+10},
      {4889.14, 0x0.0p+0, 0x0.0p+0, 0x1.ba1b6df11d8bap+0, 0x1.9c2f5c28f5c29p+10},
  }};
  const Curve curve(app::kInputPoints);
  ASSERT_EQ(curve.segmentCount(), expected.size());
  for (std::size_t k = 0; k < expected.size(); ++k) {
    SCOPED_TRACE("segment " + std::to_string(k));
    expectSegment(curve.segment(k), expected[k]);
  }
  EXPECT_THROW((void)curve.segment(5), std::out_of_range);
  ASSERT_EQ(curve.points().size(), app::kInputPoints.size());
  EXPECT_EQ(curve.points().back().x, 5403.39);
  EXPECT_EQ(curve.ends().kind(), Ends::Kind::straightLast);
}

TEST(Curve, ValuesHaveTheProgramsBits) {
  // The built-in curve from its coefficients above, and the four-point curve from its
  // coefficients by hand, (-5/12, 0, 29/12, 1), (5/24, -5/4, 7/6, 3), (0, 0, 3, 2): each by a
  // separate double-precision calculation of ((a t) t) t + (b t) t + c t + d with
  // t = x - x[k]. The built-in values are the ones spline-report --exact --at prints
  // (2081.693168071933, ...).
  struct Case {
    std::span<const Point> points;
    double x;
    double y;
  };
  const std::array<Case, 13> cases{{
      {app::kInputPoints, 2500, 0x1.04362e6ecef2bp+11},
      {app::kInputPoints, 3000, 0x1.2305a7ab58abdp+11},
      {app::kInputPoints, 4000, 0x1.7a8dbeb210b78p+10},
      {app::kInputPoints, 5000, 0x1.cc0c5c0c2897dp+10},
      {app::kInputPoints, 5403, 0x1.3d0553c8667c4p+11},
      // the last point's y exactly, where c * width + d would round away from it
      {app::kInputPoints, 5403.39, 2536.84},
      {app::kInputPoints, 2041.68, 1575.59},
      {kFourPoints, 0.5, 0x1.14p+1},
      {kFourPoints, 1.0, 3.0},
      {kFourPoints, 2.0, 0x1.9p+1},
      // just below knot 1 (segment 0) and just above it (segment 1)
      {kFourPoints, 0x1.fffffffffffffp-1, 0x1.7ffffffffffffp+1},
      {kFourPoints, 0x1.0000000000001p+0, 0x1.8000000000001p+1},
      {kFourPoints, 0x1.fffffffffffffp+1, 0x1.3fffffffffffep+2},
  }};
  for (const Case& c : cases) {
    const Curve curve(c.points);
    EXPECT_TRUE(sameBits(curve.value(c.x), c.y)) << std::hexfloat << c.x;
  }
}

TEST(Curve, RefusesOutsideItsRange) {
  const Curve curve(kFourPoints);
  for (const double x : {-0x1p-1074, std::nextafter(4.0, 5.0), 100.0, -kInf,
                         std::numeric_limits<double>::quiet_NaN()}) {
    try {
      (void)curve.value(x);
      ADD_FAILURE() << x << " was evaluated";
    } catch (const spline::OutsideRange& e) {
      EXPECT_TRUE(sameBits(e.x(), x));
      EXPECT_NE(std::string(e.what()).find("outside the points' range [0, 4]"), std::string::npos)
          << e.what();
    }
  }
  EXPECT_THROW((void)curve.value(5), std::out_of_range);
  try {
    (void)curve.value(100);
    ADD_FAILURE() << "x = 100 was evaluated";
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "spline::Curve::value: x = 100 is outside the points' range [0, 4]");
  }
  EXPECT_THROW((void)curve.slope(-1), std::out_of_range);
  EXPECT_THROW((void)curve.secondDerivative(5), std::out_of_range);
  EXPECT_THROW((void)curve.integral(0, 5), std::out_of_range);
  EXPECT_THROW((void)curve.integral(-1, 4), std::out_of_range);
}

TEST(Curve, RefusesWhatTheProgramRefuses) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::vector<Point> points;
    Ends ends;
    std::size_t index;
    const char* what;
  };
  const std::vector<Case> cases{
      {{{0, 1}, {1, 2}, {2, 3}},
       Ends::straightLast(),
       3,
       "spline::Curve: needs at least 4 points, found 3"},
      {{}, Ends::straightLast(), 0, "spline::Curve: needs at least 4 points, found 0"},
      {{{0, 1}, {1, 3}, {1, 2}, {4, 5}},
       Ends::straightLast(),
       2,
       "spline::Curve: point 2: x = 1 is not greater than x = 1 of point 1"},
      {{{0, 1}, {2, 3}, {1, 2}, {4, 5}},
       Ends::straightLast(),
       2,
       "spline::Curve: point 2: x = 1 is not greater than x = 2 of point 1"},
      {{{0, 1}, {1, kNaN}, {2, 2}, {4, 5}},
       Ends::straightLast(),
       1,
       "spline::Curve: point 1: y is not a finite number: nan"},
      {{{0, 1}, {1, 3}, {2, 2}, {kInf, 5}},
       Ends::straightLast(),
       3,
       "spline::Curve: point 3: x is not a finite number: inf"},
      // The program's overflowing.txt: the first coefficient a is already infinite.
      {{{0, 1e308}, {1, -1e308}, {2, 1e308}, {3, -1e308}},
       Ends::straightLast(),
       0,
       "spline::Curve: the curve leaves the range of double between x = 0 and x = 1 "
       "(coefficient a is inf)"},
      {{{0, 1}, {1, 3}, {3, 2}, {4, 5}},
       Ends::periodic(),
       3,
       "spline::Curve: periodic ends need the first and the last y equal, got y = 1 and y = 5"},
      // Slopes that are not finite: the index is the point whose slope is not, the first
      // when both are not.
      {{kFourPoints.begin(), kFourPoints.end()},
       Ends::clamped(0, kNaN),
       3,
       "spline::Curve: the clamped ends' slopes 0 and nan are not both finite"},
      {{kFourPoints.begin(), kFourPoints.end()},
       Ends::clamped(kInf, 0),
       0,
       "spline::Curve: the clamped ends' slopes inf and 0 are not both finite"},
      {{{0, 1}, {1, 3}},
       Ends::clamped(-kInf, kNaN),
       0,
       "spline::Curve: the clamped ends' slopes -inf and nan are not both finite"},
  };
  for (const Case& c : cases) {
    try {
      const Curve curve(c.points, c.ends);
      ADD_FAILURE() << "accepted: " << c.what;
    } catch (const spline::InvalidPoints& e) {
      EXPECT_STREQ(e.what(), c.what);
      EXPECT_EQ(e.index(), c.index) << c.what;
    }
  }
  // InvalidPoints is a std::invalid_argument.
  EXPECT_THROW(Curve(kFourPoints, Ends::clamped(0, kNaN)), std::invalid_argument);
  EXPECT_THROW(Curve(kFourPoints, Ends::clamped(kInf, 0)), std::invalid_argument);
}

TEST(Curve, MovedFromIsACurveWithNoPoints) {
  Curve original(kFourPoints);
  const Curve moved = std::move(original);
  ASSERT_EQ(moved.segmentCount(), 3U);
  // NOLINTBEGIN(bugprone-use-after-move): what a moved-from curve does is the point
  EXPECT_EQ(original.segmentCount(), 0U);
  EXPECT_THROW((void)original.segment(0), std::out_of_range);
  // Every evaluation is outside the range of no points, even where the moved curve has values.
  struct Case {
    const char* name;
    double (*evaluate)(const Curve&, double);
  };
  const std::array<Case, 4> cases{{
      {"value", [](const Curve& c, double x) { return c.value(x); }},
      {"slope", [](const Curve& c, double x) { return c.slope(x); }},
      {"secondDerivative", [](const Curve& c, double x) { return c.secondDerivative(x); }},
      {"integral", [](const Curve& c, double x) { return c.integral(x, x); }},
  }};
  for (const Case& c : cases) {
    try {
      (void)c.evaluate(original, 2.0);
      ADD_FAILURE() << c.name << " of a moved-from curve was evaluated";
    } catch (const spline::OutsideRange& e) {
      EXPECT_TRUE(sameBits(e.x(), 2.0)) << c.name;
      EXPECT_EQ(std::string(e.what()), std::string("spline::Curve::") + c.name +
                                           ": x = 2 is outside the points' range: the curve "
                                           "was moved from and has no points");
    }
  }
  // Assigned to, it is a whole curve again.
  original = moved;
  EXPECT_TRUE(sameBits(original.value(2.0), 3.125));
  // NOLINTEND(bugprone-use-after-move)
}

TEST(Curve, IsAValue) {
  Curve original(app::kInputPoints);
  const Curve copy = original;
  original = Curve(kFourPoints);
  // The copy keeps its own points and coefficients.
  ASSERT_EQ(copy.segmentCount(), 5U);
  EXPECT_TRUE(sameBits(copy.segment(2).c, -0x1.2e3dcd614ef29p+0));
  EXPECT_TRUE(sameBits(copy.value(2500), 0x1.04362e6ecef2bp+11));
  EXPECT_EQ(original.segmentCount(), 3U);

  Curve moved = std::move(original);
  EXPECT_TRUE(sameBits(moved.value(2.0), 3.125));
  // NOLINTNEXTLINE(bugprone-use-after-move): a moved-from curve says it has nothing
  EXPECT_EQ(original.segmentCount(), 0U);
  EXPECT_TRUE(original.points().empty());
  EXPECT_THROW((void)original.value(2.0), std::out_of_range);
  original = copy;
  EXPECT_TRUE(sameBits(original.segment(4).c, 0x1.ba1b6df11d8bap+0));
  Curve& self = original;
  original = self;
  EXPECT_EQ(original.segmentCount(), 5U);
}

TEST(Curve, ManyPointsGiveTheBitsOfTheThreadedSolve) {
  // Enough points that the program's own solve splits over threads; the curve works on the
  // calling thread alone and must agree to the last bit.
  std::vector<Point> points(300000);
  for (std::size_t i = 0; i < points.size(); ++i) {
    const auto x = static_cast<double>(i);
    points[i] = {x + 0.25 * std::sin(x), std::cos(x / 40)};
  }
  const Curve curve(points);
  spline::CubicSpline threaded(static_cast<int>(points.size()));
  spline::computeCoefficients(threaded, points, spline::Solver::tridiagonal,
                              spline::platform::Resources(7));
  ASSERT_EQ(curve.segmentCount(), points.size() - 1);
  std::size_t different = 0;
  for (std::size_t k = 0; k < curve.segmentCount(); ++k) {
    const Segment s = curve.segment(k);
    different +=
        static_cast<std::size_t>(!sameBits(s.a, threaded.a[k]) || !sameBits(s.b, threaded.b[k]) ||
                                 !sameBits(s.c, threaded.c[k]) || !sameBits(s.d, threaded.d[k]));
  }
  EXPECT_EQ(different, 0U);
}

TEST(Curve, EveryKindOfEndsIsTheProgramsCurve) {
  // The program solves these systems densely for small inputs and in O(n) for files; the
  // curve must give the dense solution's bits, and pass through its points exactly.
  const std::vector<Point> points{{0, 1}, {1, 3}, {2.5, 2}, {3, 0.5}, {4, 1}};
  for (const Ends ends : {Ends::straightLast(), Ends::natural(), Ends::clamped(1.0, -0.5),
                          Ends::notAKnot(), Ends::periodic()}) {
    SCOPED_TRACE("kind " + std::to_string(static_cast<int>(ends.kind())));
    const Curve curve(points, ends);
    spline::CubicSpline dense(static_cast<int>(points.size()));
    spline::computeCoefficients(dense, points, ends, spline::Solver::dense);
    ASSERT_EQ(curve.segmentCount(), points.size() - 1);
    for (std::size_t k = 0; k < curve.segmentCount(); ++k) {
      expectSegment(curve.segment(k),
                    {points[k].x, dense.a[k], dense.b[k], dense.c[k], dense.d[k]});
    }
    for (const Point& p : points) {
      EXPECT_TRUE(sameBits(curve.value(p.x), p.y)) << p.x;
    }
    EXPECT_TRUE(sameBits(curve.integral(3.5, 0.5), -curve.integral(0.5, 3.5)));
  }
  // The fewest points depend on the kind.
  const std::vector<Point> three{{0, 1}, {1, 3}, {2, 2}};
  EXPECT_EQ(Curve(three, Ends::natural()).segmentCount(), 2U);
  EXPECT_EQ(Curve(std::span(three).first(2), Ends::clamped(0, 0)).segmentCount(), 1U);
  EXPECT_THROW(Curve(three, Ends::notAKnot()), spline::InvalidPoints);
}

}  // namespace

namespace {

// Five points that suit every kind of ends (first and last y equal), one of them with y = -0,
// and the x values to evaluate them at: every point's x, -0 (the first point's x too),
// between the points, and the doubles next to the points inside the range.
const std::array<Point, 5> kFivePoints{{{0, 1}, {1, -0.0}, {2.5, 2}, {3, 0.5}, {4, 1}}};
const std::array<Ends, 5> kAllEnds{Ends::straightLast(), Ends::natural(), Ends::clamped(1.0, -0.5),
                                   Ends::notAKnot(), Ends::periodic()};

std::vector<double> someXs() {
  std::vector<double> xs{-0.0, 0.5, 1.75, 2.9, 3.999};
  for (const Point& p : kFivePoints) {
    xs.push_back(p.x);
    if (p.x > 0) {
      xs.push_back(std::nextafter(p.x, 0.0));
    }
    if (p.x < 4) {
      xs.push_back(std::nextafter(p.x, 4.0));
    }
  }
  return xs;
}

// A batch member of Curve and the single call it repeats.
struct Batch {
  const char* name;
  void (Curve::*batch)(std::span<const double>, std::span<double>, spline::Extrapolate) const;
  double (Curve::*single)(double, spline::Extrapolate) const;
};
const std::array<Batch, 3> kBatches{{
    {"values", &Curve::values, &Curve::value},
    {"slopes", &Curve::slopes, &Curve::slope},
    {"secondDerivatives", &Curve::secondDerivatives, &Curve::secondDerivative},
}};

}  // namespace

TEST(Curve, DomainIsTheFirstAndTheLastX) {
  struct Case {
    std::vector<Point> points;
    double xMin;
    double xMax;
  };
  const std::vector<Case> cases{
      {{kFourPoints.begin(), kFourPoints.end()}, 0.0, 4.0},
      {{app::kInputPoints.begin(), app::kInputPoints.end()}, 2041.68, 5403.39},
      // the first x as given, its sign included
      {{{-0.0, 1}, {1, 3}, {3, 2}, {4, 5}}, -0.0, 4.0},
      {{{-2.5, 1}, {-1, 3}, {0.5, 2}, {7.25, 5}}, -2.5, 7.25},
  };
  for (const Case& c : cases) {
    const Curve curve(c.points);
    EXPECT_TRUE(sameBits(curve.xMin(), c.xMin));
    EXPECT_TRUE(sameBits(curve.xMax(), c.xMax));
    // The domain is where the curve has values: its ends and nothing beyond.
    EXPECT_TRUE(sameBits(curve.value(curve.xMin()), c.points.front().y));
    EXPECT_TRUE(sameBits(curve.value(curve.xMax()), c.points.back().y));
    EXPECT_THROW((void)curve.value(std::nextafter(curve.xMin(), -kInf)), spline::OutsideRange);
    EXPECT_THROW((void)curve.value(std::nextafter(curve.xMax(), kInf)), spline::OutsideRange);
  }
  Curve original(kFourPoints);
  const Curve moved = std::move(original);
  // NOLINTBEGIN(bugprone-use-after-move): a moved-from curve has no points and no domain
  EXPECT_TRUE(std::isnan(original.xMin()));
  EXPECT_TRUE(std::isnan(original.xMax()));
  // NOLINTEND(bugprone-use-after-move)
  EXPECT_EQ(moved.xMax(), 4.0);
}

TEST(Curve, BatchesGiveTheBitsOfTheSingleCalls) {
  const std::vector<double> xs = someXs();
  for (const Ends ends : kAllEnds) {
    SCOPED_TRACE("kind " + std::to_string(static_cast<int>(ends.kind())));
    const Curve curve(kFivePoints, ends);
    for (const Batch& b : kBatches) {
      SCOPED_TRACE(b.name);
      std::vector<double> ys(xs.size(), 7.0);
      (curve.*b.batch)(xs, ys, {});
      for (std::size_t i = 0; i < xs.size(); ++i) {
        EXPECT_TRUE(sameBits(ys[i], (curve.*b.single)(xs[i], {}))) << std::hexfloat << xs[i];
      }
      // In place: the results over the x.
      std::vector<double> inPlace = xs;
      (curve.*b.batch)(inPlace, inPlace, {});
      for (std::size_t i = 0; i < xs.size(); ++i) {
        EXPECT_TRUE(sameBits(inPlace[i], ys[i])) << std::hexfloat << xs[i];
      }
      // Nothing to evaluate, nothing written.
      (curve.*b.batch)({}, {}, {});
    }
    // At a point's x the value is the point's y, its sign included: -0 at x = 1, and 1 at
    // x = -0, the first point's x.
    const std::array<double, 3> knots{-0.0, 1.0, 2.5};
    std::array<double, 3> ys{};
    curve.values(knots, ys);
    EXPECT_TRUE(sameBits(ys[0], 1.0));
    EXPECT_TRUE(sameBits(ys[1], -0.0));
    EXPECT_TRUE(sameBits(ys[2], 2.0));
  }
}

TEST(Curve, BatchesRefuseBeforeWritingAnything) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  const Curve curve(kFourPoints);
  struct Case {
    std::vector<double> x;
    double outside;
    // after "spline::Curve::<batch>: ", with x as messages write numbers: six significant
    // digits where they read back as x, more where x needs them
    const char* what;
  };
  const std::vector<Case> cases{
      // the first x outside is named, whatever comes before and after it
      {{0.5, 1, 4, 5}, 5, "x[3] = 5 is outside the points' range [0, 4]"},
      {{kNaN, 1, 100}, kNaN, "x[0] = nan is outside the points' range [0, 4]"},
      {{3, -0x1p-1074, kInf},
       -0x1p-1074,
       "x[1] = -4.94066e-324 is outside the points' range [0, 4]"},
      {{2, 2, std::nextafter(4.0, 5.0)},
       std::nextafter(4.0, 5.0),
       "x[2] = 4.000000000000001 is outside the points' range [0, 4]"},
  };
  for (const Batch& b : kBatches) {
    SCOPED_TRACE(b.name);
    for (const Case& c : cases) {
      std::vector<double> ys(c.x.size(), 7.0);
      try {
        (curve.*b.batch)(c.x, ys, {});
        ADD_FAILURE() << "evaluated: " << c.what;
      } catch (const spline::OutsideRange& e) {
        EXPECT_TRUE(sameBits(e.x(), c.outside));
        EXPECT_EQ(std::string(e.what()), std::string("spline::Curve::") + b.name + ": " + c.what);
      }
      EXPECT_EQ(ys, std::vector<double>(c.x.size(), 7.0)) << "written: " << c.what;
    }
    // Sizes that differ, either way round.
    for (const auto& [xCount, yCount] : {std::pair{3U, 2U}, std::pair{1U, 4U}, std::pair{0U, 1U}}) {
      const std::vector<double> xs(xCount, 1.0);
      std::vector<double> ys(yCount, 7.0);
      try {
        (curve.*b.batch)(xs, ys, {});
        ADD_FAILURE() << xCount << " x evaluated into " << yCount;
      } catch (const spline::InvalidPoints& e) {
        ADD_FAILURE() << "the points are not what is wrong: " << e.what();
      } catch (const std::invalid_argument& e) {
        EXPECT_EQ(std::string(e.what()), std::string("spline::Curve::") + b.name + ": " +
                                             std::to_string(xCount) + " x values but room for " +
                                             std::to_string(yCount) + " results");
      }
      EXPECT_EQ(ys, std::vector<double>(yCount, 7.0));
    }
    // A moved-from curve has no points: any x is outside, none is nothing to do.
    Curve original(kFourPoints);
    const Curve moved = std::move(original);
    std::array<double, 2> ys{7.0, 7.0};
    // NOLINTBEGIN(bugprone-use-after-move)
    EXPECT_THROW((original.*b.batch)(std::array<double, 2>{1.0, 2.0}, ys, {}),
                 spline::OutsideRange);
    EXPECT_EQ(ys[0], 7.0);
    (original.*b.batch)({}, {}, {});
    // NOLINTEND(bugprone-use-after-move)
  }
}

TEST(Curve, CheckedAnswersNameTheFirstThatLeavesDouble) {
  // Hermite through (0, 0) and (1, 0) with slopes 1e308 and -1e308: a = 0, b = -1e308,
  // c = 1e308, so y = 1e308 (t - t^2), 1e308 / 4 at t = 0.5 (each product an exact scaling),
  // and every slope's 2 b is -inf.
  const std::vector<Point> points{{0.0, 0.0}, {1.0, 0.0}};
  const std::vector<double> steep{1e308, -1e308};
  const Curve curve(points, spline::Method::hermite(steep));
  const std::vector<double> x{0.0, 0.5};
  const spline::Evaluation values = curve.evaluate(x, false, spline::Extrapolate::refuse());
  EXPECT_EQ(values.y, (std::vector<double>{0.0, 1e308 / 4}));
  EXPECT_TRUE(values.dy.empty() && values.d2y.empty());
  try {
    (void)curve.evaluate(std::vector<double>{0.5, 0.0}, true, spline::Extrapolate::refuse());
    ADD_FAILURE() << "no refusal";
  } catch (const spline::NotFinite& refusal) {
    EXPECT_EQ(refusal.index(), 0U);
    EXPECT_EQ(refusal.x(), 0.5);
    EXPECT_STREQ(refusal.what(),
                 "spline::Curve::evaluate: the curve leaves the range of double at x = 0.5");
  }
  // The line through (0, 0) and (1, 1e300) (Hermite with its own slope at both ends: a = b
  // = 0), continued: 1e310 at x = 1e10 is beyond double, the second x asked for; so is its
  // area from 0, while the area from 0 to 1 is 1e300 / 2.
  const std::vector<Point> line{{0.0, 0.0}, {1.0, 1e300}};
  const std::vector<double> slope{1e300, 1e300};
  const Curve rising(line, spline::Method::hermite(slope));
  try {
    (void)rising.evaluate(std::vector<double>{0.5, 1e10}, false, spline::Extrapolate::linear());
    ADD_FAILURE() << "no refusal";
  } catch (const spline::NotFinite& refusal) {
    EXPECT_EQ(refusal.index(), 1U);
    EXPECT_EQ(refusal.x(), 1e10);
  }
  EXPECT_EQ(rising.finiteIntegral(0.0, 1.0, spline::Extrapolate::refuse()), 1e300 / 2);
  EXPECT_THROW((void)rising.finiteIntegral(0.0, 1e10, spline::Extrapolate::linear()),
               spline::NotFinite);
}

TEST(Curve, SeparateXAndYGiveTheCurveOfThePoints) {
  std::vector<double> xs;
  std::vector<double> ys;
  for (const Point& p : kFivePoints) {
    xs.push_back(p.x);
    ys.push_back(p.y);
  }
  const auto expectSameCurve = [](const Curve& actual, const Curve& expected) {
    ASSERT_EQ(actual.segmentCount(), expected.segmentCount());
    EXPECT_EQ(actual.ends().kind(), expected.ends().kind());
    for (std::size_t k = 0; k < expected.segmentCount(); ++k) {
      expectSegment(actual.segment(k), expected.segment(k));
    }
    ASSERT_EQ(actual.points().size(), expected.points().size());
    for (std::size_t i = 0; i < expected.points().size(); ++i) {
      EXPECT_TRUE(sameBits(actual.points()[i].x, expected.points()[i].x));
      EXPECT_TRUE(sameBits(actual.points()[i].y, expected.points()[i].y));
    }
  };
  for (const Ends ends : kAllEnds) {
    SCOPED_TRACE("kind " + std::to_string(static_cast<int>(ends.kind())));
    expectSameCurve(Curve(xs, ys, ends), Curve(kFivePoints, ends));
  }
  // The default ends are the program's.
  expectSameCurve(Curve(xs, ys), Curve(kFivePoints));

  struct Case {
    std::vector<double> x;
    std::vector<double> y;
    std::size_t index;
    const char* what;
  };
  const std::vector<Case> cases{
      {{0, 1, 2, 3}, {1, 2, 3}, 3, "spline::Curve: 4 x values but 3 y values"},
      {{0, 1}, {1, 2, 3, 4, 5}, 2, "spline::Curve: 2 x values but 5 y values"},
      {{}, {1}, 0, "spline::Curve: 0 x values but 1 y values"},
      // the same refusals as for points
      {{0, 2, 1, 4},
       {1, 3, 2, 5},
       2,
       "spline::Curve: point 2: x = 1 is not greater than x = 2 of point 1"},
      {{0, 1, 2}, {1, 3, 2}, 3, "spline::Curve: needs at least 4 points, found 3"},
  };
  for (const Case& c : cases) {
    try {
      const Curve curve(c.x, c.y);
      ADD_FAILURE() << "accepted: " << c.what;
    } catch (const spline::InvalidPoints& e) {
      EXPECT_STREQ(e.what(), c.what);
      EXPECT_EQ(e.index(), c.index) << c.what;
    }
  }
}

// A large curve built with threads: the bits of the curve built on the calling thread for
// every kind of ends and method, on any count, with the same refusal, far into the points.
TEST(CurveOnThreads, HasTheBitsAndTheRefusalsOfOneThread) {
  constexpr std::size_t kPoints = 100'003;  // well beyond the 32768 of the threaded solve
  std::mt19937_64 random(37);
  std::uniform_real_distribution<double> step(0.25, 4.0);
  std::normal_distribution<double> noise(0.0, 1.0);
  std::vector<double> x(kPoints);
  std::vector<double> y(kPoints);
  double at = -50.0;
  for (std::size_t i = 0; i < kPoints; ++i) {
    at += step(random);
    x[i] = at;
    y[i] = std::sin(at / 40.0) * 1e3 + noise(random);
  }
  y.back() = y.front();
  const std::vector<double> slopes(kPoints, 0.5);
  const std::vector<std::pair<const char*, spline::Method>> methods{
      {"straight-last", spline::Method::spline(Ends::straightLast())},
      {"natural", spline::Method::spline(Ends::natural())},
      {"not-a-knot", spline::Method::spline(Ends::notAKnot())},
      {"clamped", spline::Method::spline(Ends::clamped(0.5, -0.25))},
      {"periodic", spline::Method::spline(Ends::periodic())},
      {"pchip", spline::Method::pchip()},
      {"hermite", spline::Method::hermite(slopes)}};
  for (const auto& [name, method] : methods) {
    const Curve alone(x, y, method, spline::Ties::refuse);
    for (const int threads : {1, 3, 16, 0}) {
      const Curve shared(x, y, method, spline::Ties::refuse, threads);
      ASSERT_EQ(shared.segmentCount(), alone.segmentCount()) << name;
      for (std::size_t k = 0; k < alone.segmentCount(); ++k) {
        const Segment s = alone.segment(k);
        const Segment t = shared.segment(k);
        ASSERT_TRUE(sameBits(s.a, t.a) && sameBits(s.b, t.b) && sameBits(s.c, t.c) &&
                    sameBits(s.d, t.d))
            << name << " on " << threads << " threads, segment " << k;
      }
    }
  }
  // The first refused point is named, by the same words, whatever the threads see first.
  std::vector<double> refused = y;
  refused[90'000] = std::numeric_limits<double>::infinity();
  refused[70'001] = std::numeric_limits<double>::quiet_NaN();
  const auto refusal = [&](int threads) -> std::pair<std::string, std::size_t> {
    try {
      const Curve curve(x, refused, spline::Method::spline(Ends::natural()), spline::Ties::refuse,
                        threads);
    } catch (const spline::InvalidPoints& e) {
      return {e.what(), e.index()};
    }
    return {"no refusal", 0};
  };
  const auto [words, index] = refusal(1);
  EXPECT_EQ(index, 70'001U);
  EXPECT_EQ(words.rfind("spline::Curve: ", 0), 0U) << words;
  for (const int threads : {3, 16, 0}) {
    EXPECT_EQ(refusal(threads), std::make_pair(words, index)) << threads << " threads";
  }
  EXPECT_THROW(Curve(x, y, spline::Method::pchip(), spline::Ties::refuse, -1),
               std::invalid_argument);
}
