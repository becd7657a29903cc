/*
 * Checks points and a Method, then builds the curve's coefficients from them. checkPoints has to
 * come first, since solveCurve narrows the count to int and does not test the order of x itself. A
 * curve is handed out only once refuseNonFinite has passed it. Refusals are InvalidPoints with the
 * index of the point at fault, or the point count when there are too few or too many.
 */
#include "spline/build.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <string>

#include "platform/number_format.hpp"
#include "spline/curve.hpp"
#include "spline/kinds.hpp"
#include "spline/methods.hpp"

namespace spline::detail {
namespace {

using platform::exactText;

std::string pointName(std::size_t i) { return "point " + std::to_string(i); }

}  // namespace

void checkValues(std::span<const Point> points, std::size_t i) {
  const Point& p = points[i];
  if (!std::isfinite(p.x)) {
    throw InvalidPoints(pointName(i) + ": x is not a finite number: " + exactText(p.x), i);
  }
  if (!std::isfinite(p.y)) {
    throw InvalidPoints(pointName(i) + ": y is not a finite number: " + exactText(p.y), i);
  }
}

void refuseNonFinite(const CubicSpline& curve, std::span<const Point> points, int samplesPerSegment,
                     const platform::Resources& resources) {
  // Finite points can still overflow: y going from -1e308 to 1e308 gives dy = 2e308, beyond the
  // largest double, so the result is examined as well as the input.
  if (const auto found = findNonFinite(curve, points, samplesPerSegment, resources)) {
    const auto k = static_cast<std::size_t>(found->segment);
    throw InvalidPoints("the curve leaves the range of double between x = " +
                            exactText(points[k].x) + " and x = " + exactText(points[k + 1].x) +
                            " (" + found->quantity + " is " + exactText(found->value) + ")",
                        k);
  }
}

void checkPoints(std::span<const Point> points, const Method& method) {
  for (std::size_t i = 0; i < points.size(); ++i) {
    checkValues(points, i);
    const Point& p = points[i];
    // Equal x are refused too, since a step width of 0 would become a divisor. Both x are finite
    // here, as checkValues has passed points i - 1 and i.
    if (i > 0 && !(p.x > points[i - 1].x)) {
      throw InvalidPoints(pointName(i) + ": x = " + exactText(p.x) + " is not greater than x = " +
                              exactText(points[i - 1].x) + " of " + pointName(i - 1),
                          i);
    }
  }
  // Counted after the loop, so a bad value in a list that is too short is reported first.
  const auto fewest = static_cast<std::size_t>(minPointCount(method));
  if (points.size() < fewest) {
    throw InvalidPoints("needs at least " + std::to_string(fewest) + " points, found " +
                            std::to_string(points.size()),
                        points.size());
  }
  if (points.size() > static_cast<std::size_t>(INT_MAX)) {
    throw InvalidPoints("too many points, " + std::to_string(points.size()), points.size());
  }
  if (method.kind() == Method::Kind::spline) {
    const EndsKind& kind = kindOf(method.ends());
    if (kind.check != nullptr) {
      kind.check(points, method.ends());
    }
  }
  if (method.kind() == Method::Kind::hermite) {
    const std::span<const double> slopes = method.slopes();
    // The index is the first position without a partner: 5 points and 3 slopes give 3.
    if (slopes.size() != points.size()) {
      throw InvalidPoints(std::to_string(points.size()) + " points but " +
                              std::to_string(slopes.size()) + " slopes",
                          std::min(points.size(), slopes.size()));
    }
    for (std::size_t i = 0; i < slopes.size(); ++i) {
      if (!std::isfinite(slopes[i])) {
        throw InvalidPoints(
            pointName(i) + ": the slope is not a finite number: " + exactText(slopes[i]), i);
      }
    }
  }
}

std::unique_ptr<CubicSpline> solveCurve(std::span<const Point> points, const Method& method,
                                        Solver solver, int samplesPerSegment,
                                        const platform::Resources& resources) {
  // The coefficient arrays start uninitialised, so one of the branches must fill them before
  // refuseNonFinite reads them.
  auto curve = std::make_unique<CubicSpline>(static_cast<int>(points.size()));
  if (method.kind() == Method::Kind::spline) {
    computeWithKind(*curve, points, method.ends(), solver, resources);
  } else {
    computeHermite(*curve, points, method, resources);
  }
  refuseNonFinite(*curve, points, samplesPerSegment, resources);
  return curve;
}

// Both ends count as inside, and NaN is outside. The points must not be empty, since front and
// back need an element.
bool inRange(double x, std::span<const Point> points) {
  return x >= points.front().x && x <= points.back().x;
}

// Formats x and both limits with the same text function, so the numbers in the message compare
// directly.
std::string outsideRangeReason(double x, std::span<const Point> points, std::string_view name,
                               std::string (*text)(double)) {
  return std::string(name) + " = " + text(x) + " is outside the points' range [" +
         text(points.front().x) + ", " + text(points.back().x) + "]";
}

}  // namespace spline::detail
