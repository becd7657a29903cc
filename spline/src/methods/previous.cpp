// previous: the step that keeps each point's y up to the next point, scipy's interp1d with
// kind="previous". Segment k is the constant y[k]: a = b = c = -0 and d = y[k], so that the
// cubic's sum -0 + -0 + -0 + d is d itself, a -0 included. At a point's own x the value is
// that point's y, as for every method: the step rises or falls at x[k + 1], where the value
// is y[k + 1], and the last point's x has the last y.

#include "spline/methods.hpp"

namespace spline::detail {
namespace {

void pieces(CubicSpline& spline, std::span<const Point> points, std::size_t first,
            std::size_t last) {
  for (std::size_t s = first; s < last; ++s) {
    writeLevel(spline, s, points[s].y);
  }
}

}  // namespace

extern const MethodKind kPreviousMethod;
constinit const MethodKind kPreviousMethod{
    .kind = Method::Kind::previous,
    .name = "previous",
    .description = "steps: each point's y up to the next point",
    .fewestPoints = 2,
    .make = [](const Ends&, std::span<const double>) { return Method::previous(); },
    .slopes = nullptr,
    .pieces = pieces,
};

}  // namespace spline::detail
