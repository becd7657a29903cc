/*
 * Answers value, slope, second derivative and area queries for an x that may lie beyond the
 * curve's points, by the rule the caller chose. Each query first finds the side x lies on: inside
 * the range it goes to the plain evaluation functions, and beyond it a switch on the rule decides.
 * Areas are split at the two ends of the range, and the periodic rule folds x back into the range
 * with reducePeriodic.
 */
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>

#include "spline/extrapolation.hpp"
#include "spline/interpolate.hpp"

namespace spline {
namespace {

// Which side of the range x lies on.
enum class Side { left, inside, right };

// Both end points count as inside, so no rule applies to them, and neither does one to a NaN,
// which fails both comparisons. The last point is found through pointCount, since the span may be
// longer than the curve.
Side sideOf(std::span<const Point> points, int pointCount, double x) {
  if (x < points[0].x) {
    return Side::left;
  }
  if (x > points[static_cast<std::size_t>(pointCount) - 1].x) {
    return Side::right;
  }
  return Side::inside;
}

// The end segment of a side, and t = x - x[k] for it.
std::size_t endSegment(const CubicSpline& curve, Side side) {
  return side == Side::left ? 0 : static_cast<std::size_t>(curve.pointCount) - 2;
}

// The end point of a side: its y and x.
const Point& endPoint(const CubicSpline& curve, std::span<const Point> points, Side side) {
  return side == Side::left ? points[0] : points[static_cast<std::size_t>(curve.pointCount) - 1];
}

// The slope of a side's end: c[0] on the left, the last segment's slope at its width on the
// right.
double endSlope(const CubicSpline& curve, std::span<const Point> points, Side side) {
  if (side == Side::left) {
    return curve.c[0];
  }
  const std::size_t k = endSegment(curve, side);
  const double w = points[k + 1].x - points[k].x;
  // The derivative of the segment's cubic, 3 a w^2 + 2 b w + c, in nested form.
  return ((curve.a[k] * 3) * w + curve.b[k] * 2) * w + curve.c[k];
}

// F_k(t) of integrate.
double antiderivative(const CubicSpline& curve, std::size_t k, double t) {
  return ((((curve.a[k] * 0.25) * t + curve.b[k] / 3) * t + curve.c[k] * 0.5) * t + curve.d[k]) * t;
}

// Reached when a switch on the rule breaks out for refuse; being noreturn, it lets those functions
// end without a return value.
[[noreturn]] void refused() {
  throw std::invalid_argument("spline: no rule for an x beyond the points");
}

// G(x) of areaWith for an x on a side beyond the range, or at its end.
double beyondAntiderivative(const CubicSpline& curve, std::span<const Point> points, Side side,
                            double x, Extrapolate how) {
  // Each rule measures from its own origin, so a result means something only as a difference of
  // two calls with the same side and rule.
  switch (how.kind()) {
    case Extrapolate::Kind::cubic: {
      const std::size_t k = endSegment(curve, side);
      return antiderivative(curve, k, x - points[k].x);
    }
    case Extrapolate::Kind::linear: {
      const Point& end = endPoint(curve, points, side);
      const double u = x - end.x;
      // The integral of the line from the end point: slope 2, end value 3 and u = 1 give (1 * 1 +
      // 3) * 1 = 4.
      return ((endSlope(curve, points, side) * 0.5) * u + end.y) * u;
    }
    case Extrapolate::Kind::constant: {
      const Point& end = endPoint(curve, points, side);
      return end.y * (x - end.x);
    }
    case Extrapolate::Kind::periodic: {
      const std::size_t last = static_cast<std::size_t>(curve.pointCount) - 1;
      // orderedArea passes the ends of the range themselves, and these two equality tests answer
      // them without a reduction.
      if (x == points[0].x) {
        return 0.0;
      }
      const double whole = integrate(curve, points, points[0].x, points[last].x);
      if (x == points[last].x) {
        return whole;
      }
      const PeriodicReduction r = reducePeriodic(points.first(last + 1), x);
      // Whole periods plus the remaining part. For points from 0 to 2, x = 5 gives q = 2 and r.x =
      // 1; x = -0.5 gives q = -1 and r.x = 1.5.
      return r.q * whole + integrate(curve, points, points[0].x, r.x);
    }
    case Extrapolate::Kind::refuse:
      break;
  }
  refused();
}

// Needs a <= b. Sums up to three pieces: left of the range, inside it and right of it. For a range
// 0 to 2, the area from -1 to 3 is split at 0 and at 2.
double orderedArea(const CubicSpline& curve, std::span<const Point> points, double a, double b,
                   Extrapolate how) {
  const auto n = static_cast<std::size_t>(curve.pointCount);
  const double first = points[0].x;
  const double last = points[n - 1].x;
  bool started = false;
  double sum = 0.0;
  const auto add = [&](double piece) {
    sum = started ? sum + piece : piece;
    started = true;
  };
  if (a < first) {
    // When b is left of the range too, the piece stops at b and the two conditions below are both
    // false.
    const double to = std::min(b, first);
    add(beyondAntiderivative(curve, points, Side::left, to, how) -
        beyondAntiderivative(curve, points, Side::left, a, how));
  }
  // Strict on both sides, so an interval that only touches an end of the range adds no empty
  // middle piece.
  if (a < last && b > first) {
    add(integrate(curve, points, std::max(a, first), std::min(b, last)));
  }
  if (b > last) {
    const double from = std::max(a, last);
    add(beyondAntiderivative(curve, points, Side::right, b, how) -
        beyondAntiderivative(curve, points, Side::right, from, how));
  }
  return sum;
}

}  // namespace

// Returns the x within the range and the number of periods q taken off, so that x is about the
// returned x + q * period. With points from 1 to 4 and x = 12, the remainders are 0 and 1, u goes
// from -1 to 2, and the result is x = 3 with q = 3.
PeriodicReduction reducePeriodic(std::span<const Point> points, double x) {
  const double x0 = points.front().x;
  const double xN = points.back().x;
  const double period = xN - x0;
  // fmod is exact: the remainder x - q P with integer q is representable and returned
  // without rounding (IEEE 754 and C's fmod).
  const double m = std::fmod(x, period);
  const double m0 = std::fmod(x0, period);
  double u = m - m0;
  // Both remainders are smaller than the period in size, so u starts between -2 and 2 periods and
  // two steps are enough in either direction.
  for (int step = 0; step < 2 && u < 0.0; ++step) {
    u = u + period;
  }
  // This must follow the additions: a tiny negative u plus the period can round to the period
  // itself, which becomes 0 here.
  for (int step = 0; step < 2 && u >= period; ++step) {
    u = u - period;
  }
  // std::round gives an integer-valued double, exactly: no rounding of a real result.
  const double q = std::round(((x - x0) - u) / period);
  // x0 + u can round to just past xN; the minimum keeps the result inside the range.
  return {std::min(x0 + u, xN), q};
}

double valueWith(const CubicSpline& curve, std::span<const Point> points, double x,
                 Extrapolate how) {
  const Side side = sideOf(points, curve.pointCount, x);
  if (side == Side::inside) {
    return evaluate(curve, points, x);
  }
  switch (how.kind()) {
    case Extrapolate::Kind::cubic: {
      const std::size_t k = endSegment(curve, side);
      // The end segment's cubic simply continues: the offset is negative on the left and larger
      // than the segment's width on the right.
      return segmentValue(curve, static_cast<int>(k), x - points[k].x);
    }
    case Extrapolate::Kind::linear: {
      const Point& end = endPoint(curve, points, side);
      return end.y + endSlope(curve, points, side) * (x - end.x);
    }
    case Extrapolate::Kind::constant:
      return endPoint(curve, points, side).y;
    case Extrapolate::Kind::periodic:
      // The span is cut to the curve's own points because reducePeriodic takes the period from its
      // last element.
      return evaluate(
          curve, points,
          reducePeriodic(points.first(static_cast<std::size_t>(curve.pointCount)), x).x);
    case Extrapolate::Kind::refuse:
      break;
  }
  refused();
}

// Gives the derivative of what valueWith returns beyond the range. At an end point itself the
// curve's own slope is returned, so under the constant rule the slope can jump to 0 just past it.
double slopeWith(const CubicSpline& curve, std::span<const Point> points, double x,
                 Extrapolate how) {
  const Side side = sideOf(points, curve.pointCount, x);
  if (side == Side::inside) {
    return evaluateSlope(curve, points, x);
  }
  switch (how.kind()) {
    case Extrapolate::Kind::cubic: {
      const std::size_t k = endSegment(curve, side);
      const double t = x - points[k].x;
      return ((curve.a[k] * 3) * t + curve.b[k] * 2) * t + curve.c[k];
    }
    case Extrapolate::Kind::linear:
      return endSlope(curve, points, side);
    case Extrapolate::Kind::constant:
      return 0.0;
    case Extrapolate::Kind::periodic:
      return evaluateSlope(
          curve, points,
          reducePeriodic(points.first(static_cast<std::size_t>(curve.pointCount)), x).x);
    case Extrapolate::Kind::refuse:
      break;
  }
  refused();
}

// Linear and constant continuations have no curvature, whatever the curve's second derivative is
// at the end.
double secondDerivativeWith(const CubicSpline& curve, std::span<const Point> points, double x,
                            Extrapolate how) {
  const Side side = sideOf(points, curve.pointCount, x);
  if (side == Side::inside) {
    return evaluateSecondDerivative(curve, points, x);
  }
  switch (how.kind()) {
    case Extrapolate::Kind::cubic: {
      const std::size_t k = endSegment(curve, side);
      const double t = x - points[k].x;
      return (curve.a[k] * 6) * t + curve.b[k] * 2;
    }
    case Extrapolate::Kind::linear:
    case Extrapolate::Kind::constant:
      return 0.0;
    case Extrapolate::Kind::periodic:
      return evaluateSecondDerivative(
          curve, points,
          reducePeriodic(points.first(static_cast<std::size_t>(curve.pointCount)), x).x);
    case Extrapolate::Kind::refuse:
      break;
  }
  refused();
}

double areaWith(const CubicSpline& curve, std::span<const Point> points, double a, double b,
                Extrapolate how) {
  const int n = curve.pointCount;
  // With both limits inside, the rule is not consulted, so even refuse gives an area; integrate
  // handles either direction itself.
  if (sideOf(points, n, a) == Side::inside && sideOf(points, n, b) == Side::inside) {
    return integrate(curve, points, a, b);
  }
  // orderedArea needs its limits in ascending order, so a reversed pair is swapped and the sign
  // turned. A limit beyond the range under refuse throws from in there, even when a equals b.
  const double result =
      a <= b ? orderedArea(curve, points, a, b, how) : -orderedArea(curve, points, b, a, how);
  return result == 0.0 ? 0.0 : result;  // an area of zero is +0, whatever the direction
}

}  // namespace spline
