// nearest: the step to the y of the nearest point, scipy's interp1d with kind="nearest". The
// bound between points k and k + 1 is m[k] = x[k + 1] / 2 + x[k] / 2, each operation in that
// order, as scipy computes it (halves first, so that the sum never overflows), and an x
// exactly at a bound takes the left point's y (scipy's searchsorted(bounds, x,
// side="left")): the value is y[k] on [x[k], m[k]] and y[k + 1] on (m[k], x[k + 1]]. The
// curve holds that with its lookup "a piece starts at its left knot": its knots are the
// points' x and, between them, nextUp(m[k]), the first double above the bound, where the
// value changes, each with scipy's value there. Where the bound rounds to x[k + 1] (adjacent
// doubles), scipy's value at that point is still y[k], which its knot then has, and the
// change comes just above it. A nextUp(m[k]) where the value stays is no knot. Each piece
// from a knot to the next is its knot's level: a = b = c = -0 and d the knot's y, as
// previous.cpp writes, and the value agrees with scipy's at every x from the first to the
// last point, both included.

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "spline/methods.hpp"

namespace spline::detail {
namespace {

// scipy's bound between points k and k + 1.
double middle(std::span<const Point> points, std::size_t k) {
  return points[k + 1].x / 2.0 + points[k].x / 2.0;
}

std::vector<Point> knots(std::span<const Point> points) {
  const std::size_t n = points.size();
  // The x where scipy's value may change: every point's x and the first double above each
  // bound, both in increasing order, merged. That double lies in (x[k], nextUp(x[k + 1])]:
  // inside segment k, or, where the bound rounds to x[k + 1] itself, just above that point.
  std::vector<double> at;
  at.reserve(2 * n - 1);
  std::size_t point = 0;
  for (std::size_t k = 0; k + 1 < n; ++k) {
    const double up = std::nextafter(middle(points, k), std::numeric_limits<double>::infinity());
    while (point < n && points[point].x <= up) {
      at.push_back(points[point++].x);
    }
    if (at.back() != up && up < points[n - 1].x) {
      at.push_back(up);
    }
  }
  while (point < n) {
    at.push_back(points[point++].x);
  }
  // Each with scipy's value: the y of the first bound at or above it (searchsorted's
  // side="left"), or the last point's y beyond every bound. A double above a bound where
  // the value does not change starts no knot.
  std::vector<Point> made;
  made.reserve(at.size());
  std::size_t bound = 0;
  point = 0;
  for (const double x : at) {
    while (bound < n - 1 && middle(points, bound) < x) {
      ++bound;
    }
    const bool isPoint = point < n && points[point].x == x;
    point += isPoint ? 1 : 0;
    const double y = points[bound].y;
    if (isPoint || std::bit_cast<std::uint64_t>(y) != std::bit_cast<std::uint64_t>(made.back().y)) {
      made.push_back({x, y});
    }
  }
  return made;
}

void pieces(CubicSpline& spline, std::span<const Point> knots, std::size_t first,
            std::size_t last) {
  for (std::size_t s = first; s < last; ++s) {
    writeLevel(spline, s, knots[s].y);
  }
}

}  // namespace

extern const MethodKind kNearestMethod;
constinit const MethodKind kNearestMethod{
    .kind = Method::Kind::nearest,
    .name = "nearest",
    .description = "steps: the y of the nearest point, halfway between two",
    .fewestPoints = 2,
    .make = [](const Ends&, std::span<const double>) { return Method::nearest(); },
    .slopes = nullptr,
    .pieces = pieces,
    .knots = knots,
};

}  // namespace spline::detail
