// The end conditions of every kind of ends, and the joins of the segments at the inner
// points, as properties of curves through random points, seen only through spline::Curve.
//
// Each property is an equality that holds exactly in real arithmetic, so each is checked to
// within a bound of rounding: |lhs - rhs| <= kRounding * eps * scale, where scale is the sum
// of the magnitudes of the terms the two sides are made of (below, for segment k of width
// h = x[k + 1] - x[k], and with M the second derivatives at the points):
//
//   value:   |a| h^3 + |b| h^2 + |c| h + |d|, and the point's |y|. The left limit
//            a h^3 + b h^2 + c h + d equals y[k + 1] for any second derivatives (the formulas
//            of a, b, c make it so), so only the rounding of a, b, c and of the sum is left:
//            a few eps times these terms.
//   slope:   sigma_k = 3 |a| h^2 + 2 |b| h + |c| of both segments that meet. Equal slopes at an
//            inner point are the system's row there, h M[j-1] + 2 (h + h') M[j] + h' M[j+1] =
//            6 (dy'/h' - dy/h), divided by 6; an end slope is an end row. Gaussian elimination
//            of a diagonally dominant band system leaves a residual of a few eps times
//            |A| |M| + |r| in each row (the growth of |L| |U| over |A| is at most 3), and
//            every term of |A| |M| / 6 and of |r| / 6 is at most twice a sigma of the two
//            segments (h |M[j]| <= 2 |b| h + 6 |a| h^2 and so on), so that residual, the rounding
//            of r, of a, b, c and of the evaluation add up to some 30 eps (sigma + sigma'); a
//            clamped end adds the given slope's magnitude. At points 1 and n - 2 of not-a-knot
//            ends the row is folded, and its rounding grows by (h + h') / h' (foldedRowGrowth).
//   second:  tau_k = 6 |a| h + 2 |b| of the segments involved: the left limit 6 a h + 2 b
//            is M[k] + (M[k+1] - M[k]) = M[k+1] for any M, up to the rounding of a and b.
//   third:   tau_k / h_k of both segments: 6 a = (M[k+1] - M[k]) / h cancels digits of the
//            second derivatives, whose size over h is tau / h.
//
// kRounding = 64 is about twice the largest of these sums of rounding steps; the random
// curves below, and a hundred times as many, stay below 1.5 eps times their scales. A wrong
// end row, a wrong sign or a step width off by one point moves a side by a fair fraction of
// its scale: a tenth of it is some 1e13 times the bound, which cannot hide such a fault.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <ostream>
#include <random>
#include <span>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "same_bits.hpp"
#include "spline/curve.hpp"
#include "spline/ends.hpp"
#include "spline/point.hpp"

namespace {

using spline::Curve;
using spline::Ends;
using spline::Point;
using spline::Segment;

constexpr double kEps = std::numeric_limits<double>::epsilon();
constexpr double kRounding = 64.0;
constexpr int kSetsPerKind = 300;
constexpr std::size_t kMostPoints = 40;
constexpr int kReportedFailures = 5;  // messages per test; the rest are only counted

// Compares the two sides of each property, and says which failed on which point set.
class Checker {
 public:
  void setContext(std::string context) { context_ = std::move(context); }

  // lhs and rhs are equal in real arithmetic; scale is the sum of their terms' magnitudes.
  void equal(const char* what, std::size_t point, double lhs, double rhs, double scale) {
    const double difference = std::abs(lhs - rhs);
    const double bound = kRounding * kEps * scale;
    if (!(difference <= bound)) {
      fail(what, point, lhs, rhs, bound);
    }
  }

  // lhs and rhs differ in real arithmetic, by more than rounding could make them differ.
  void differ(const char* what, std::size_t point, double lhs, double rhs, double scale) {
    const double bound = kRounding * kEps * scale;
    if (!(std::abs(lhs - rhs) > bound)) {
      fail(what, point, lhs, rhs, bound);
    }
  }

  void exact(const char* what, std::size_t point, double actual, double expected) {
    if (!::sameBits(actual, expected)) {
      fail(what, point, actual, expected, 0.0);
    }
  }

  [[nodiscard]] int failures() const { return failures_; }

 private:
  void fail(const char* what, std::size_t point, double lhs, double rhs, double bound) {
    if (failures_++ < kReportedFailures) {
      std::ostringstream text;
      text.precision(17);
      text << context_ << ", point " << point << ": " << what << ": " << lhs << " against " << rhs
           << ", differing by " << std::abs(lhs - rhs) << ", bound " << bound;
      ADD_FAILURE() << text.str();
    }
  }

  std::string context_;
  int failures_ = 0;
};

// Segment k of a curve at its right end (t = h), with the scales of its terms.
struct RightEnd {
  double h = 0.0;
  double value = 0.0;
  double valueScale = 0.0;
  double slope = 0.0;
  double slopeScale = 0.0;  // sigma
  double second = 0.0;
  double secondScale = 0.0;  // tau
  double third = 0.0;
};

RightEnd rightEnd(const Curve& curve, std::size_t k) {
  const Segment s = curve.segment(k);
  const std::span<const Point> points = curve.points();
  RightEnd e;
  const double h = points[k + 1].x - points[k].x;
  e.h = h;
  e.value = s.a * h * h * h + s.b * h * h + s.c * h + s.d;
  e.valueScale =
      std::abs(s.a) * h * h * h + std::abs(s.b) * h * h + std::abs(s.c) * h + std::abs(s.d);
  e.slope = 3 * s.a * h * h + 2 * s.b * h + s.c;
  e.slopeScale = 3 * std::abs(s.a) * h * h + 2 * std::abs(s.b) * h + std::abs(s.c);
  e.second = 6 * s.a * h + 2 * s.b;
  e.secondScale = 6 * std::abs(s.a) * h + 2 * std::abs(s.b);
  e.third = 6 * s.a;
  return e;
}

// The growth of rounding in the slopes' equality at point j: 1 where the system's row at j
// is the inner row as it stands. Not-a-knot ends fold the second derivative of the end point
// into the rows of points 1 and n - 2, each scaled by h' / (h + h'), with h the end segment's
// width and h' its neighbour's; the elimination's residual in the folded row is a few eps of
// its terms, which the row as it stands sees multiplied by (h + h') / h'.
double innerRowGrowth(const Curve& /*curve*/, std::size_t /*j*/) { return 1.0; }

double foldedRowGrowth(const Curve& curve, std::size_t j) {
  const std::span<const Point> points = curve.points();
  const std::size_t n = points.size();
  const auto width = [&](std::size_t k) { return points[k + 1].x - points[k].x; };
  if (j == 1) {
    return (width(0) + width(1)) / width(1);
  }
  if (j == n - 2) {
    return (width(n - 2) + width(n - 3)) / width(n - 3);
  }
  return 1.0;
}

// What every kind shares: the curve passes through its points exactly, and joins its
// segments with equal value, slope and second derivative at the inner points, but for the
// default ends' slope at point n - 2.
void checkPointsAndJoins(const Curve& curve, double (*growth)(const Curve&, std::size_t),
                         Checker& check) {
  const std::span<const Point> points = curve.points();
  const std::size_t n = points.size();
  const bool straightLast = curve.ends().kind() == Ends::Kind::straightLast;
  for (std::size_t k = 0; k < n; ++k) {
    check.exact("value at the point", k, curve.value(points[k].x), points[k].y);
    if (k + 1 < n) {
      const Segment s = curve.segment(k);
      check.exact("segment's x", k, s.x, points[k].x);
      check.exact("segment's d", k, s.d, points[k].y);
    }
  }
  for (std::size_t j = 1; j < n; ++j) {
    const RightEnd left = rightEnd(curve, j - 1);
    check.equal("value from the left", j, left.value, points[j].y,
                left.valueScale + std::abs(points[j].y));
  }
  for (std::size_t j = 1; j + 1 < n; ++j) {
    const RightEnd left = rightEnd(curve, j - 1);
    const RightEnd right = rightEnd(curve, j);
    const double x = points[j].x;
    const double slopeScale = (left.slopeScale + right.slopeScale) * growth(curve, j);
    if (straightLast && j == n - 2) {
      // The straight last segment keeps the slope of the line through its two points, which
      // for points at random is not the slope the curve arrives with.
      check.differ("slope from the left and the right", j, left.slope, curve.slope(x), slopeScale);
    } else {
      check.equal("slope from the left and the right", j, left.slope, curve.slope(x), slopeScale);
    }
    check.equal("second derivative from the left and the right", j, left.second,
                curve.secondDerivative(x), left.secondScale + right.secondScale);
  }
}

// The conditions each kind puts on the ends.
void checkStraightLast(const Curve& curve, Checker& check) {
  const std::span<const Point> points = curve.points();
  const std::size_t n = points.size();
  const RightEnd first = rightEnd(curve, 0);
  const RightEnd beforeLast = rightEnd(curve, n - 3);
  const RightEnd last = rightEnd(curve, n - 2);
  check.equal("second derivative at the first point", 0, curve.secondDerivative(points[0].x), 0.0,
              first.secondScale);
  // The last segment is straight: its second derivative is zero at both its ends. The
  // scale is that of the segment before it, whose right end meets it.
  const double scale = beforeLast.secondScale + last.secondScale;
  check.equal("second derivative at point n - 2", n - 2, curve.secondDerivative(points[n - 2].x),
              0.0, scale);
  check.equal("second derivative at the last point", n - 1, last.second, 0.0, scale);
}

void checkNatural(const Curve& curve, Checker& check) {
  const std::span<const Point> points = curve.points();
  const std::size_t n = points.size();
  const RightEnd first = rightEnd(curve, 0);
  const RightEnd last = rightEnd(curve, n - 2);
  check.equal("second derivative at the first point", 0, curve.secondDerivative(points[0].x), 0.0,
              first.secondScale);
  check.equal("second derivative at the last point", n - 1, last.second, 0.0, last.secondScale);
}

void checkClamped(const Curve& curve, Checker& check) {
  const std::span<const Point> points = curve.points();
  const std::size_t n = points.size();
  const double s0 = curve.ends().startSlope();
  const double sn = curve.ends().endSlope();
  const RightEnd first = rightEnd(curve, 0);
  const RightEnd last = rightEnd(curve, n - 2);
  check.equal("slope at the first point", 0, curve.slope(points[0].x), s0,
              first.slopeScale + std::abs(s0));
  check.equal("slope at the last point", n - 1, last.slope, sn, last.slopeScale + std::abs(sn));
}

void checkNotAKnot(const Curve& curve, Checker& check) {
  const std::size_t n = curve.points().size();
  for (const std::size_t j : {std::size_t{1}, n - 2}) {
    const RightEnd left = rightEnd(curve, j - 1);
    const RightEnd right = rightEnd(curve, j);
    check.equal("third derivative from the left and the right", j, left.third, right.third,
                left.secondScale / left.h + right.secondScale / right.h);
  }
}

void checkPeriodic(const Curve& curve, Checker& check) {
  const std::span<const Point> points = curve.points();
  const std::size_t n = points.size();
  const RightEnd first = rightEnd(curve, 0);
  const RightEnd last = rightEnd(curve, n - 2);
  const double x0 = points[0].x;
  check.equal("value at the last point and the first", n - 1, last.value, points[0].y,
              last.valueScale + std::abs(points[0].y));
  check.equal("slope at the last point and the first", n - 1, last.slope, curve.slope(x0),
              last.slopeScale + first.slopeScale);
  check.equal("second derivative at the last point and the first", n - 1, last.second,
              curve.secondDerivative(x0), last.secondScale + first.secondScale);
}

struct Kind {
  const char* name;
  std::uint64_t seed;
  // The ends of one random point set; slopeScale is the size of its slopes.
  Ends (*ends)(std::mt19937_64& random, double slopeScale);
  void (*checkEnds)(const Curve& curve, Checker& check);
  double (*growth)(const Curve& curve, std::size_t j);  // of the slopes' rounding at point j
};

const std::array<Kind, 5> kKinds{{
    {"straightLast", 0x51ull, [](std::mt19937_64&, double) { return Ends::straightLast(); },
     checkStraightLast, innerRowGrowth},
    {"natural", 0x52ull, [](std::mt19937_64&, double) { return Ends::natural(); }, checkNatural,
     innerRowGrowth},
    {"clamped", 0x53ull,
     [](std::mt19937_64& random, double slopeScale) {
       std::uniform_real_distribution<double> unit(-1.0, 1.0);
       const double s0 = slopeScale * unit(random);
       return Ends::clamped(s0, slopeScale * unit(random));
     },
     checkClamped, innerRowGrowth},
    {"notAKnot", 0x54ull, [](std::mt19937_64&, double) { return Ends::notAKnot(); }, checkNotAKnot,
     foldedRowGrowth},
    {"periodic", 0x55ull, [](std::mt19937_64&, double) { return Ends::periodic(); }, checkPeriodic,
     innerRowGrowth},
}};

// Names the kind in GoogleTest's messages.
void PrintTo(const Kind& kind, std::ostream* out) { *out << kind.name; }

class EndsProperty : public ::testing::TestWithParam<Kind> {};

TEST_P(EndsProperty, RandomCurvesMeetTheirEndsAndJoinSmoothly) {
  const Kind& kind = GetParam();
  std::mt19937_64 random(kind.seed);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  std::uniform_real_distribution<double> decade(-2.0, 2.0);  // widths from 0.01 to 100
  Checker check;
  const Ends sample = kind.ends(random, 1.0);
  const auto fewest = static_cast<std::size_t>(spline::minPointCount(sample));
  const bool periodic = sample.kind() == Ends::Kind::periodic;
  for (int set = 0; set < kSetsPerKind; ++set) {
    // Every count from the fewest up, then at random.
    const std::size_t n = set <= static_cast<int>(kMostPoints - fewest)
                              ? fewest + static_cast<std::size_t>(set)
                              : fewest + random() % (kMostPoints - fewest + 1);
    const double yScale = std::pow(10.0, 3 * unit(random));
    std::vector<Point> points(n);
    double x = 100 * unit(random);
    for (std::size_t k = 0; k < n; ++k) {
      if (k > 0) {
        x += std::pow(10.0, decade(random));
      }
      points[k] = {x, yScale * unit(random)};
    }
    if (periodic) {
      points.back().y = points.front().y;
    }
    // Slopes of the size of the points' own: y over the mean width.
    const double slopeScale =
        yScale * static_cast<double>(n - 1) / (points.back().x - points.front().x);
    const Ends ends = kind.ends(random, slopeScale);
    check.setContext(std::string(kind.name) + " set " + std::to_string(set) + " of " +
                     std::to_string(n) + " points");
    const Curve curve(points, ends);
    ASSERT_EQ(curve.segmentCount(), n - 1);
    ASSERT_EQ(curve.ends().kind(), ends.kind());
    checkPointsAndJoins(curve, kind.growth, check);
    kind.checkEnds(curve, check);
  }
  EXPECT_EQ(check.failures(), 0);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, EndsProperty, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<Kind>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
