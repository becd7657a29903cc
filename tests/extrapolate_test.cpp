// spline::Curve beyond its points: each rule of spline::Extrapolate against the written
// formulas, worked out here from the segments' coefficients.

#include "spline/extrapolate.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "same_bits.hpp"
#include "spline/curve.hpp"
#include "spline/ends.hpp"
#include "spline/method.hpp"
#include "spline/point.hpp"

namespace {

using spline::Curve;
using spline::Ends;
using spline::Extrapolate;
using spline::Method;
using spline::Point;
using spline::Segment;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Five points whose first and last y are equal, so that every kind of ends takes them; the
// range is [0, 4] and the period 4.
const std::vector<Point> kPoints{{0, 1}, {1, 3}, {2.5, 2}, {3, 0.5}, {4, 1}};
// The same range with other ends' values, for the curves that are not periodic.
const std::vector<Point> kOpen{{0, 2.5}, {1, 3}, {2.5, 2}, {3, 0.5}, {4, -1.25}};

// NaN results (an infinity minus an infinity far beyond) compare as equal.
::testing::AssertionResult sameValue(double actual, double expected) {
  if (std::isnan(actual) && std::isnan(expected)) {
    return ::testing::AssertionSuccess();
  }
  return sameBits(actual, expected);
}

struct Made {
  const char* name;
  Curve curve;
};

std::vector<Made> curves() {
  std::vector<Made> made;
  made.push_back({"straightLast", Curve(kOpen)});
  made.push_back({"natural", Curve(kOpen, Ends::natural())});
  made.push_back({"clamped", Curve(kOpen, Ends::clamped(0.5, -2))});
  made.push_back({"notAKnot", Curve(kOpen, Ends::notAKnot())});
  made.push_back({"periodic", Curve(kPoints, Ends::periodic())});
  made.push_back({"pchip", Curve(kOpen, Method::pchip())});
  made.push_back({"akima", Curve(kOpen, Method::akima())});
  return made;
}

// The value, slope and second derivative of a segment's cubic at offset t, and its
// antiderivative F, each in the order written.
double cubicValue(const Segment& s, double t) {
  return ((s.a * t) * t) * t + (s.b * t) * t + s.c * t + s.d;
}
double cubicSlope(const Segment& s, double t) { return ((s.a * 3) * t + s.b * 2) * t + s.c; }
double cubicSecond(const Segment& s, double t) { return (s.a * 6) * t + s.b * 2; }
double cubicArea(const Segment& s, double t) {
  return ((((s.a * 0.25) * t + s.b / 3) * t + s.c * 0.5) * t + s.d) * t;
}

// What a rule gives beyond one end of a curve, from the end's segment and point.
struct End {
  Segment segment;  // the end segment
  double x;         // the end point's x
  double y;         // and y
  double slope;     // the slope at the end point, by the segment's formula
};

End endOf(const Curve& curve, bool right) {
  const std::size_t k = right ? curve.segmentCount() - 1 : 0;
  const Segment s = curve.segment(k);
  const Point p = curve.points()[right ? k + 1 : 0];
  const double w = p.x - s.x;
  return {s, p.x, p.y, right ? ((s.a * 3) * w + s.b * 2) * w + s.c : s.c};
}

struct Expected {
  double value;
  double slope;
  double second;
};

Expected expectedBeyond(const End& e, Extrapolate::Kind kind, double x) {
  const double t = x - e.segment.x;
  switch (kind) {
    case Extrapolate::Kind::cubic:
      return {cubicValue(e.segment, t), cubicSlope(e.segment, t), cubicSecond(e.segment, t)};
    case Extrapolate::Kind::linear:
      return {e.y + e.slope * (x - e.x), e.slope, 0.0};
    default:
      return {e.y, 0.0, 0.0};
  }
}

// The antiderivative G of a rule beyond an end.
double expectedG(const End& e, Extrapolate::Kind kind, double x) {
  const double u = x - e.x;
  switch (kind) {
    case Extrapolate::Kind::cubic:
      return cubicArea(e.segment, x - e.segment.x);
    case Extrapolate::Kind::linear:
      return ((e.slope * 0.5) * u + e.y) * u;
    default:
      return e.y * u;
  }
}

const std::array<Extrapolate, 3> kEndRules{Extrapolate::cubic(), Extrapolate::linear(),
                                           Extrapolate::constant()};
const char* nameOf(Extrapolate how) {
  switch (how.kind()) {
    case Extrapolate::Kind::cubic:
      return "cubic";
    case Extrapolate::Kind::linear:
      return "linear";
    case Extrapolate::Kind::constant:
      return "constant";
    case Extrapolate::Kind::periodic:
      return "periodic";
    case Extrapolate::Kind::refuse:
      break;
  }
  return "refuse";
}

// Just beyond, a little beyond, a million widths of the range beyond, and near the largest
// double, on both sides of [0, 4].
const std::array<double, 4> kLeft{-0x1p-1074, -0.75, -4e6, -1e300};
const std::array<double, 4> kRight{0x1.0000000000001p+2, 5.25, 4 + 4e6, 1e300};

TEST(Extrapolate, TheDefaultRefuses) {
  constexpr Extrapolate kDefault;
  static_assert(kDefault.kind() == Extrapolate::Kind::refuse);
  static_assert(Extrapolate::refuse().kind() == Extrapolate::Kind::refuse);
  static_assert(Extrapolate::periodic().kind() == Extrapolate::Kind::periodic);
}

TEST(Extrapolate, EveryRuleBeyondBothEndsFollowsItsFormulas) {
  for (const Made& m : curves()) {
    for (const Extrapolate how : kEndRules) {
      for (const bool right : {false, true}) {
        const End e = endOf(m.curve, right);
        for (const double x : right ? kRight : kLeft) {
          SCOPED_TRACE(std::string(m.name) + " " + nameOf(how) + " x = " + std::to_string(x));
          const Expected want = expectedBeyond(e, how.kind(), x);
          EXPECT_TRUE(sameValue(m.curve.value(x, how), want.value));
          EXPECT_TRUE(sameValue(m.curve.slope(x, how), want.slope));
          EXPECT_TRUE(sameValue(m.curve.secondDerivative(x, how), want.second));
        }
      }
    }
  }
}

TEST(Extrapolate, InsideTheRangeEveryRuleGivesTodaysBits) {
  const std::array<double, 6> inside{0.0, 0x1p-1074, 1.0, 2.7, 0x1.fffffffffffffp+1, 4.0};
  for (const Made& m : curves()) {
    std::vector<Extrapolate> rules{kEndRules.begin(), kEndRules.end()};
    if (m.curve.ends().kind() == Ends::Kind::periodic) {
      rules.push_back(Extrapolate::periodic());
    }
    for (const Extrapolate how : rules) {
      for (const double x : inside) {
        SCOPED_TRACE(std::string(m.name) + " " + nameOf(how) + " x = " + std::to_string(x));
        EXPECT_TRUE(sameBits(m.curve.value(x, how), m.curve.value(x)));
        EXPECT_TRUE(sameBits(m.curve.slope(x, how), m.curve.slope(x)));
        EXPECT_TRUE(sameBits(m.curve.secondDerivative(x, how), m.curve.secondDerivative(x)));
        EXPECT_TRUE(sameBits(m.curve.integral(1.5, x, how), m.curve.integral(1.5, x)));
      }
    }
  }
}

TEST(Extrapolate, TheValueIsContinuousAtBothEnds) {
  for (const Made& m : curves()) {
    for (const Extrapolate how : kEndRules) {
      SCOPED_TRACE(std::string(m.name) + " " + nameOf(how));
      // At x[0] = 0 the offset just beyond is the smallest double: no change at all.
      const std::span<const Point> points = m.curve.points();
      EXPECT_TRUE(sameBits(m.curve.value(-0x1p-1074, how), points.front().y));
      const double justBeyond = m.curve.value(0x1.0000000000001p+2, how);
      EXPECT_NEAR(justBeyond, points.back().y, 1e-14);
    }
  }
}

// Points on the line y = 2 x + 1: a natural spline through them is that line, so every
// rule but constant continues it.
TEST(Extrapolate, ALineIsContinuedAsTheLine) {
  const Curve line(std::vector<Point>{{0, 1}, {1, 3}, {2, 5}, {3, 7}}, Ends::natural());
  struct Case {
    Extrapolate how;
    double x;
    double value;
    double slope;
  };
  const std::array<Case, 6> cases{{
      {Extrapolate::cubic(), -0.5, 0.0, 2.0},
      {Extrapolate::cubic(), 4.25, 9.5, 2.0},
      {Extrapolate::linear(), -1e6, -1999999.0, 2.0},
      {Extrapolate::linear(), 3.5, 8.0, 2.0},
      {Extrapolate::constant(), -2.0, 1.0, 0.0},
      {Extrapolate::constant(), 1e300, 7.0, 0.0},
  }};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(nameOf(c.how)) + " x = " + std::to_string(c.x));
    EXPECT_TRUE(sameBits(line.value(c.x, c.how), c.value));
    EXPECT_TRUE(sameBits(line.slope(c.x, c.how), c.slope));
    EXPECT_TRUE(sameBits(line.secondDerivative(c.x, c.how), 0.0));
  }
  // The area under 2 x + 1 from 3 to 5 is 30 - 12, from -3 to -1 (y = 1 held) is 2.
  EXPECT_TRUE(sameBits(line.integral(3, 5, Extrapolate::linear()), 18.0));
  EXPECT_TRUE(sameBits(line.integral(3, 5, Extrapolate::cubic()), 18.0));
  EXPECT_TRUE(sameBits(line.integral(-3, -1, Extrapolate::constant()), 2.0));
  EXPECT_TRUE(sameBits(line.integral(-1, -3, Extrapolate::constant()), -2.0));
}

TEST(Extrapolate, TheAreaBeyondIsTheRulesAntiderivative) {
  for (const Made& m : curves()) {
    for (const Extrapolate how : kEndRules) {
      SCOPED_TRACE(std::string(m.name) + " " + nameOf(how));
      const End left = endOf(m.curve, false);
      const End right = endOf(m.curve, true);
      const auto g = [&](const End& e, double x) { return expectedG(e, how.kind(), x); };
      EXPECT_TRUE(sameBits(m.curve.integral(-2.5, -0.75, how), g(left, -0.75) - g(left, -2.5)));
      EXPECT_TRUE(sameBits(m.curve.integral(-2.5, 0, how), g(left, 0) - g(left, -2.5)));
      EXPECT_TRUE(sameBits(m.curve.integral(4, 4 + 4e6, how), g(right, 4 + 4e6) - g(right, 4)));
      EXPECT_TRUE(sameBits(m.curve.integral(5.25, 4.5, how), -(g(right, 5.25) - g(right, 4.5))));
      EXPECT_TRUE(sameBits(m.curve.integral(4.1, 4.3, how), g(right, 4.3) - g(right, 4.1)));
      EXPECT_TRUE(sameBits(m.curve.integral(-0.3, -0.1, how), g(left, -0.1) - g(left, -0.3)));
      // Across an end: the part beyond and the part inside, added from the left.
      const double inside = m.curve.integral(0, 2.7);
      EXPECT_TRUE(
          sameBits(m.curve.integral(-2.5, 2.7, how), (g(left, 0) - g(left, -2.5)) + inside));
      EXPECT_TRUE(sameBits(m.curve.integral(-2.5, 2.7, how),
                           m.curve.integral(-2.5, 0, how) + m.curve.integral(0, 2.7, how)));
      EXPECT_TRUE(sameBits(m.curve.integral(1.5, 6, how),
                           m.curve.integral(1.5, 4) + (g(right, 6) - g(right, 4))));
      EXPECT_TRUE(sameBits(
          m.curve.integral(-1, 6, how),
          (m.curve.integral(-1, 0, how) + m.curve.integral(0, 4)) + m.curve.integral(4, 6, how)));
      EXPECT_TRUE(sameBits(m.curve.integral(6, -1, how), -m.curve.integral(-1, 6, how)));
      EXPECT_TRUE(sameBits(m.curve.integral(-7, -7, how), 0.0));
      EXPECT_TRUE(sameBits(m.curve.integral(9, 9, how), 0.0));
    }
  }
}

TEST(Extrapolate, PeriodicRepeatsTheCurveEveryPeriod) {
  const Curve curve(kPoints, Ends::periodic());
  const Extrapolate how = Extrapolate::periodic();
  // x + k P is exact for these x and whole k, and so is the reduction (x[0] = 0, P = 4).
  const std::array<double, 4> inside{0.25, 1.75, 2.5, 3.5};
  const std::array<double, 7> periods{-1e6, -3, -1, 1, 2, 5, 1e6};
  for (const double x : inside) {
    for (const double k : periods) {
      const double shifted = x + k * 4;
      SCOPED_TRACE("x = " + std::to_string(shifted));
      EXPECT_TRUE(sameBits(curve.value(shifted, how), curve.value(x)));
      EXPECT_TRUE(sameBits(curve.slope(shifted, how), curve.slope(x)));
      EXPECT_TRUE(sameBits(curve.secondDerivative(shifted, how), curve.secondDerivative(x)));
    }
  }
  // 1e300 and -1e300 are whole multiples of 4 (of 2^944): both are taken to x[0].
  for (const double x : {1e300, -1e300}) {
    EXPECT_TRUE(sameBits(curve.value(x, how), 1.0));
    EXPECT_TRUE(sameBits(curve.slope(x, how), curve.slope(0)));
  }
  // Just beyond the last x is one ulp of 4 past the first; just before the first x, the
  // offset 4 - 2^-1074 rounds to the period, which is taken back to x[0].
  EXPECT_TRUE(sameBits(curve.value(0x1.0000000000001p+2, how), curve.value(0x1p-50)));
  EXPECT_TRUE(sameBits(curve.value(-0x1p-1074, how), 1.0));
  EXPECT_TRUE(sameBits(curve.slope(-0x1p-1074, how), curve.slope(0)));
}

TEST(Extrapolate, PeriodicReducesAgainstTheFirstX) {
  // The range [-1, 3]: fmod(-1, 4) = -1, and x = 5.25 is taken to -1 + (1.25 - -1) = 1.25.
  const Curve curve(std::vector<Point>{{-1, 2}, {0, 0}, {1.5, 1}, {3, 2}}, Ends::periodic());
  const Extrapolate how = Extrapolate::periodic();
  EXPECT_TRUE(sameBits(curve.value(5.25, how), curve.value(1.25)));
  EXPECT_TRUE(sameBits(curve.value(-6.75, how), curve.value(1.25)));
  EXPECT_TRUE(sameBits(curve.value(-1.5, how), curve.value(2.5)));
  EXPECT_TRUE(sameBits(curve.slope(3.5, how), curve.slope(-0.5)));
}

TEST(Extrapolate, PeriodicAreaCountsWholePeriods) {
  const Curve curve(kPoints, Ends::periodic());
  const Extrapolate how = Extrapolate::periodic();
  const double period = curve.integral(0, 4);
  // From 0 to 12: the inside part, then G(12) - G(4) = (3 A + 0) - A.
  EXPECT_TRUE(sameBits(curve.integral(0, 12, how), period + ((3 * period + 0.0) - period)));
  // From -2 to 2: G(0) - G(-2) with G(-2) = -1 A + area(0, 2), then the inside part.
  EXPECT_TRUE(sameBits(curve.integral(-2, 2, how),
                       (0.0 - (-1 * period + curve.integral(0, 2))) + curve.integral(0, 2)));
  // Any whole period has the area of one, wherever it starts.
  for (const double a : {-4e6 - 1.25, -9.5, -2.0, 0.75, 3.0, 4.0, 7.25, 4e6 + 0.75}) {
    SCOPED_TRACE("a = " + std::to_string(a));
    EXPECT_NEAR(curve.integral(a, a + 4, how), period, 1e-8);
    EXPECT_NEAR(curve.integral(a, a + 12, how), 3 * period, 1e-8);
  }
  EXPECT_TRUE(sameBits(curve.integral(9, -3, how), -curve.integral(-3, 9, how)));
}

TEST(Extrapolate, PeriodicIsOnlyForPeriodicEnds) {
  const std::vector<Made> made = curves();
  for (const Made& m : made) {
    if (m.curve.ends().kind() == Ends::Kind::periodic &&
        m.curve.method().kind() == Method::Kind::spline) {
      continue;
    }
    SCOPED_TRACE(m.name);
    const Extrapolate how = Extrapolate::periodic();
    // Refused inside the range too: the rule, not the x, is wrong.
    EXPECT_THROW((void)m.curve.value(2, how), std::invalid_argument);
    EXPECT_THROW((void)m.curve.slope(5, how), std::invalid_argument);
    EXPECT_THROW((void)m.curve.secondDerivative(-1, how), std::invalid_argument);
    EXPECT_THROW((void)m.curve.integral(1, 2, how), std::invalid_argument);
    std::array<double, 2> ys{-7, -7};
    EXPECT_THROW(m.curve.values(std::array<double, 2>{1, 2}, ys, how), std::invalid_argument);
    EXPECT_THROW(m.curve.slopes(std::array<double, 0>{}, std::span<double>(), how),
                 std::invalid_argument);
    EXPECT_EQ(ys[0], -7);
    EXPECT_EQ(ys[1], -7);
  }
}

TEST(Extrapolate, RefuseKeepsTodaysRefusal) {
  const Curve curve(kPoints);
  for (const Extrapolate how : {Extrapolate(), Extrapolate::refuse()}) {
    try {
      (void)curve.value(5, how);
      ADD_FAILURE() << "no refusal";
    } catch (const spline::OutsideRange& refusal) {
      EXPECT_STREQ(refusal.what(),
                   "spline::Curve::value: x = 5 is outside the points' range [0, 4]");
      EXPECT_EQ(refusal.x(), 5);
    }
    std::array<double, 3> ys{};
    try {
      curve.values(std::array<double, 3>{1, 2, -0.5}, ys, how);
      ADD_FAILURE() << "no refusal";
    } catch (const spline::OutsideRange& refusal) {
      EXPECT_STREQ(refusal.what(),
                   "spline::Curve::values: x[2] = -0.5 is outside the points' range [0, 4]");
    }
    EXPECT_THROW((void)curve.integral(1, 4.5, how), spline::OutsideRange);
  }
}

TEST(Extrapolate, NaNAndInfinitiesAreRefusedByEveryRule) {
  const Curve curve(kPoints, Ends::periodic());
  for (const Extrapolate how : {Extrapolate::refuse(), Extrapolate::cubic(), Extrapolate::linear(),
                                Extrapolate::constant(), Extrapolate::periodic()}) {
    SCOPED_TRACE(nameOf(how));
    for (const double x : {kNaN, kInf, -kInf}) {
      EXPECT_THROW((void)curve.value(x, how), spline::OutsideRange);
      EXPECT_THROW((void)curve.slope(x, how), spline::OutsideRange);
      EXPECT_THROW((void)curve.secondDerivative(x, how), spline::OutsideRange);
      EXPECT_THROW((void)curve.integral(0, x, how), spline::OutsideRange);
      std::array<double, 2> ys{-7, -7};
      EXPECT_THROW(curve.values(std::array<double, 2>{1, x}, ys, how), spline::OutsideRange);
      EXPECT_EQ(ys[0], -7);
    }
  }
}

TEST(Extrapolate, AMovedFromCurveRefusesEveryRule) {
  Curve curve(kPoints, Ends::periodic());
  const Curve taken(std::move(curve));
  for (const Extrapolate how : {Extrapolate::refuse(), Extrapolate::cubic(), Extrapolate::linear(),
                                Extrapolate::constant(), Extrapolate::periodic()}) {
    SCOPED_TRACE(nameOf(how));
    // NOLINTBEGIN(bugprone-use-after-move): what a moved-from curve does is the point
    EXPECT_THROW((void)curve.value(1, how), spline::OutsideRange);
    EXPECT_THROW((void)curve.slope(-1, how), spline::OutsideRange);
    EXPECT_THROW((void)curve.secondDerivative(5, how), spline::OutsideRange);
    EXPECT_THROW((void)curve.integral(-1, 5, how), spline::OutsideRange);
    std::array<double, 1> ys{-7};
    EXPECT_THROW(curve.values(std::array<double, 1>{1}, ys, how), spline::OutsideRange);
    EXPECT_EQ(ys[0], -7);
    // NOLINTEND(bugprone-use-after-move)
  }
  EXPECT_TRUE(sameBits(taken.value(5, Extrapolate::periodic()), taken.value(1)));
}

TEST(Extrapolate, BatchCallsGiveTheSingleCallsBits) {
  const std::vector<double> xs{-1e300, -4e6, -0.75, -0x1p-1074, 0, 1.75, 4, 4.5, 4 + 4e6, 1e300};
  for (const Made& m : curves()) {
    std::vector<Extrapolate> rules{kEndRules.begin(), kEndRules.end()};
    if (m.curve.ends().kind() == Ends::Kind::periodic) {
      rules.push_back(Extrapolate::periodic());
    }
    for (const Extrapolate how : rules) {
      SCOPED_TRACE(std::string(m.name) + " " + nameOf(how));
      std::vector<double> values(xs.size());
      std::vector<double> slopes(xs.size());
      std::vector<double> seconds = xs;  // in place
      m.curve.values(xs, values, how);
      m.curve.slopes(xs, slopes, how);
      m.curve.secondDerivatives(seconds, seconds, how);
      for (std::size_t i = 0; i < xs.size(); ++i) {
        EXPECT_TRUE(sameValue(values[i], m.curve.value(xs[i], how))) << xs[i];
        EXPECT_TRUE(sameValue(slopes[i], m.curve.slope(xs[i], how))) << xs[i];
        EXPECT_TRUE(sameValue(seconds[i], m.curve.secondDerivative(xs[i], how))) << xs[i];
      }
    }
  }
}

}  // namespace
