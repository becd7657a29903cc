// linear: the broken line through the points, numpy's interp between them. Segment k is
//
//   slope = (y[k + 1] - y[k]) / (x[k + 1] - x[k]),   y = slope * (x - x[k]) + y[k]
//
// each operation in that order: c = slope, d = y[k], and a = b = -0, so that the cubic's sum
// ((a t) t) t + (b t) t + c t + d adds -0 twice before c t (t > 0), which leaves c t as it is,
// its -0 included, and the value has numpy's bits. At a point's own x the value is that
// point's y, as for every method (numpy's cases x == x[j] and x == x[-1]). The slope is c on
// each side of a segment: at an inner point the line has one slope on its left, c[k - 1], and
// another on its right, c[k]. numpy's second try for a NaN never comes: it needs an
// infinite slope, and a segment with one leaves the range of double and is refused.

#include "local_slopes.hpp"
#include "spline/methods.hpp"

namespace spline::detail {
namespace {

void pieces(CubicSpline& spline, std::span<const Point> points, std::size_t first,
            std::size_t last) {
  for (std::size_t s = first; s < last; ++s) {
    spline.a[s] = -0.0;
    spline.b[s] = -0.0;
    spline.c[s] = secant(points, s);
    spline.d[s] = points[s].y;
  }
}

}  // namespace

extern const MethodKind kLinearMethod;
constinit const MethodKind kLinearMethod{
    .kind = Method::Kind::linear,
    .name = "linear",
    .description = "straight lines between the points, as numpy's interp",
    .fewestPoints = 2,
    .make = [](const Ends&, std::span<const double>) { return Method::linear(); },
    .slopes = nullptr,
    .pieces = pieces,
};

}  // namespace spline::detail
