// steffen: Steffen's 1990 monotone slopes. At an inner point k, with
//
//   p = (d[k-1] * h[k] + d[k] * h[k-1]) / (h[k-1] + h[k]),
//   m[k] = (s(d[k-1]) + s(d[k])) * min(min(|d[k-1]|, |d[k]|), |p| * 0.5)
//
// where s(v) is -1 for v < 0 and +1 otherwise; at the ends m[0] = d[0] and
// m[n-1] = d[n-2].

#include <algorithm>
#include <cmath>

#include "local_slopes.hpp"
#include "spline/methods.hpp"

namespace spline::detail {
namespace {

double unitSign(double v) { return v < 0 ? -1.0 : 1.0; }

void slopes(std::span<const Point> points, std::span<const double>, std::size_t first,
            std::size_t last, std::span<double> m) {
  const std::size_t n = points.size();
  for (std::size_t k = first; k < last; ++k) {
    if (k == 0) {
      m[k] = secant(points, 0);
    } else if (k == n - 1) {
      m[k] = secant(points, n - 2);
    } else {
      const double before = secant(points, k - 1);
      const double after = secant(points, k);
      const double hBefore = width(points, k - 1);
      const double hAfter = width(points, k);
      const double p = (before * hAfter + after * hBefore) / (hBefore + hAfter);
      m[k] = (unitSign(before) + unitSign(after)) *
             std::min(std::min(std::abs(before), std::abs(after)), std::abs(p) * 0.5);
    }
  }
}

}  // namespace

extern const MethodKind kSteffenMethod;
constinit const MethodKind kSteffenMethod{
    .kind = Method::Kind::steffen,
    .name = "steffen",
    .description = "Steffen's slopes: monotone where the data are, simple ends",
    .fewestPoints = 2,
    .make = [](const Ends&, std::span<const double>) { return Method::steffen(); },
    .slopes = slopes,
};

}  // namespace spline::detail
