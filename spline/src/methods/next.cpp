// next: the step that takes each point's y from the point before, scipy's interp1d with
// kind="next". Segment k is the constant y[k + 1]: a = b = c = -0 and d = y[k + 1], so that
// the cubic's sum -0 + -0 + -0 + d is d itself, a -0 included. At a point's own x the value
// is that point's y, as for every method: the step rises or falls just after x[k], where the
// value is still y[k], and the first point's x has the first y.

#include "spline/methods.hpp"

namespace spline::detail {
namespace {

void pieces(CubicSpline& spline, std::span<const Point> points, std::size_t first,
            std::size_t last) {
  for (std::size_t s = first; s < last; ++s) {
    writeLevel(spline, s, points[s + 1].y);
  }
}

}  // namespace

extern const MethodKind kNextMethod;
constinit const MethodKind kNextMethod{
    .kind = Method::Kind::next,
    .name = "next",
    .description = "steps: each point's y from the point before",
    .fewestPoints = 2,
    .make = [](const Ends&, std::span<const double>) { return Method::next(); },
    .slopes = nullptr,
    .pieces = pieces,
};

}  // namespace spline::detail
