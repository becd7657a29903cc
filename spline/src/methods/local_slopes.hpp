#pragma once

// What the local Hermite methods share: the step widths and secants they read, with every
// operation in the order written.

#include <cstddef>
#include <span>

#include "spline/point.hpp"

namespace spline::detail {

// h[k] = x[k + 1] - x[k]
inline double width(std::span<const Point> points, std::size_t k) {
  return points[k + 1].x - points[k].x;
}

// d[k] = (y[k + 1] - y[k]) / h[k], the secant of segment k
inline double secant(std::span<const Point> points, std::size_t k) {
  return (points[k + 1].y - points[k].y) / width(points, k);
}

// +1, -1 or 0 (for +0 and -0)
inline int signOf(double v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

}  // namespace spline::detail
