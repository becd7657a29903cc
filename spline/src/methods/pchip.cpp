// pchip: the monotone piecewise cubic Hermite interpolant, Fritsch and Butland's weighted
// harmonic mean of the secants at the inner points and the three-point rule at the ends:
//
//   inner k:  m[k] = 0 where sign(d[k-1]) != sign(d[k]) or either is 0; otherwise, with
//             w1 = h[k] * 2 + h[k-1] and w2 = h[k] + h[k-1] * 2,
//             m[k] = 1 / ((w1 / d[k-1] + w2 / d[k]) / (w1 + w2))
//   first:    m[0] = ((h[0] * 2 + h[1]) * d[0] - h[0] * d[1]) / (h[0] + h[1]); then 0 where
//             sign(m[0]) != sign(d[0]); otherwise d[0] * 3 where sign(d[0]) != sign(d[1])
//             and |m[0]| > |d[0] * 3|
//   last:     the same with h[n-2], h[n-3], d[n-2], d[n-3]
//   two points: the straight line, m[0] = m[1] = d[0]

#include <cmath>

#include "local_slopes.hpp"
#include "spline/methods.hpp"

namespace spline::detail {
namespace {

// The end slope from the end segment's width h0 and secant d0 and the next segment's.
double endSlope(double h0, double h1, double d0, double d1) {
  const double m = ((h0 * 2 + h1) * d0 - h0 * d1) / (h0 + h1);
  if (signOf(m) != signOf(d0)) {
    return 0.0;
  }
  if (signOf(d0) != signOf(d1) && std::abs(m) > std::abs(d0 * 3)) {
    return d0 * 3;
  }
  return m;
}

void slopes(std::span<const Point> points, std::span<const double>, std::size_t first,
            std::size_t last, std::span<double> m) {
  const std::size_t n = points.size();
  for (std::size_t k = first; k < last; ++k) {
    if (n == 2) {
      m[k] = secant(points, 0);
    } else if (k == 0) {
      m[k] = endSlope(width(points, 0), width(points, 1), secant(points, 0), secant(points, 1));
    } else if (k == n - 1) {
      m[k] = endSlope(width(points, n - 2), width(points, n - 3), secant(points, n - 2),
                      secant(points, n - 3));
    } else {
      const double before = secant(points, k - 1);
      const double after = secant(points, k);
      if (signOf(before) != signOf(after) || signOf(before) == 0 || signOf(after) == 0) {
        m[k] = 0.0;
        continue;
      }
      const double w1 = width(points, k) * 2 + width(points, k - 1);
      const double w2 = width(points, k) + width(points, k - 1) * 2;
      m[k] = 1 / ((w1 / before + w2 / after) / (w1 + w2));
    }
  }
}

}  // namespace

extern const MethodKind kPchipMethod;
constinit const MethodKind kPchipMethod{
    .kind = Method::Kind::pchip,
    .name = "pchip",
    .description = "monotone where the data are: no overshoot at steps and plateaus",
    .fewestPoints = 2,
    .make = [](const Ends&, std::span<const double>) { return Method::pchip(); },
    .slopes = slopes,
};

}  // namespace spline::detail
