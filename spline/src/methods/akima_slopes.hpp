#pragma once

// Akima's slopes and their modified form, which differ only in their weights. With the
// secants continued two beyond each end,
//
//   d[-1] = d[0] * 2 - d[1],          d[-2] = d[-1] * 2 - d[0],
//   d[n-1] = d[n-2] * 2 - d[n-3],     d[n] = d[n-1] * 2 - d[n-2],
//
// the slope at every point k = 0 .. n - 1 is
//
//   m[k] = (w1 * d[k-1] + w2 * d[k]) / (w1 + w2),  or (d[k-1] + d[k]) * 0.5 where
//   w1 + w2 is exactly 0,
//
// with w1 and w2 the method's weights of d[k-2] .. d[k+1]. Two points give the straight
// line.

#include <cstddef>
#include <span>

#include "local_slopes.hpp"

namespace spline::detail {

// The secant d[j] for j = -2 .. n, continued beyond the ends as above.
inline double continuedSecant(std::span<const Point> points, std::ptrdiff_t j) {
  const auto last = static_cast<std::ptrdiff_t>(points.size()) - 2;  // the last segment
  if (j == -1) {
    return secant(points, 0) * 2 - secant(points, 1);
  }
  if (j == -2) {
    return continuedSecant(points, -1) * 2 - secant(points, 0);
  }
  if (j == last + 1) {
    return secant(points, static_cast<std::size_t>(last)) * 2 -
           secant(points, static_cast<std::size_t>(last - 1));
  }
  if (j == last + 2) {
    return continuedSecant(points, last + 1) * 2 - secant(points, static_cast<std::size_t>(last));
  }
  return secant(points, static_cast<std::size_t>(j));
}

// Weights(d[k-2], d[k-1], d[k], d[k+1], w1, w2) sets the method's weights.
template <typename Weights>
void akimaSlopes(std::span<const Point> points, std::size_t first, std::size_t last,
                 std::span<double> m, Weights weights) {
  for (std::size_t k = first; k < last; ++k) {
    if (points.size() == 2) {
      m[k] = secant(points, 0);
      continue;
    }
    const auto j = static_cast<std::ptrdiff_t>(k);
    const double d2 = continuedSecant(points, j - 2);
    const double d1 = continuedSecant(points, j - 1);
    const double d0 = continuedSecant(points, j);
    const double dn = continuedSecant(points, j + 1);
    double w1 = 0.0;
    double w2 = 0.0;
    weights(d2, d1, d0, dn, w1, w2);
    const double sum = w1 + w2;
    m[k] = sum == 0.0 ? (d1 + d0) * 0.5 : (w1 * d1 + w2 * d0) / sum;
  }
}

}  // namespace spline::detail
