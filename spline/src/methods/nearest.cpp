// nearest: the step to the y of the nearest point, scipy's interp1d with kind="nearest". The
// bound between points k and k + 1 is m[k] = x[k + 1] / 2 + x[k] / 2, each operation in that
// order, as scipy computes it (halves first, so that the sum never overflows), and an x
// exactly at a bound takes the left point's y (scipy's searchsorted(bounds, x,
// side="left")): the value is y[k] on [x[k], m[k]] and y[k + 1] on (m[k], x[k + 1]]. The
// curve holds that with its lookup "a piece starts at its left knot": its knots are the
// points' x and, between them, nextUp(m[k]), the first double above the bound, each with
// scipy's value there; a nextUp(m[k]) that is not inside (x[k], x[k + 1]) is left out
// (adjacent doubles, whose bound rounds to one of them; then scipy's value at x[k + 1] can be
// y[k], and the knot there has it). Each piece from a knot to the next is its knot's level:
// a = b = c = -0 and d the knot's y, as previous.cpp writes, and the value agrees with
// scipy's at every x from the first to the last point, both included.

#include <cmath>
#include <cstddef>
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
  const double last = points[n - 1].x;
  std::vector<Point> made;
  made.reserve(2 * n - 1);
  // bound is the index of the first bound m[bound] at or above the x at hand: the index of
  // the point whose y scipy takes there (at most n - 1, scipy's clip).
  std::size_t bound = 0;
  const auto add = [&](double x) {
    while (bound < n - 1 && middle(points, bound) < x) {
      ++bound;
    }
    made.push_back({x, points[bound].y});
  };
  for (std::size_t k = 0; k + 1 < n; ++k) {
    add(points[k].x);
    const double up = std::nextafter(middle(points, k), std::numeric_limits<double>::infinity());
    if (up > points[k].x && up < points[k + 1].x) {
      add(up);
    }
  }
  add(last);
  return made;
}

void pieces(CubicSpline& spline, std::span<const Point> knots, std::size_t first,
            std::size_t last) {
  for (std::size_t s = first; s < last; ++s) {
    spline.a[s] = -0.0;
    spline.b[s] = -0.0;
    spline.c[s] = -0.0;
    spline.d[s] = knots[s].y;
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
