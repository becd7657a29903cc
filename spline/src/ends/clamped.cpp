// clamped ends: the slopes s0 and sn given at the first and the last point. The unknowns
// are S(0) .. S(n - 1): the inner rows, and two end rows,
//
//   row 0:      h[0] * 2 S(0) + h[0] S(1) = ((y[1] - y[0]) / h[0] - s0) * 6
//   row n - 1:  h[n-2] S(n-2) + h[n-2] * 2 S(n-1) = (sn - (y[n-1] - y[n-2]) / h[n-2]) * 6

#include <cmath>

#include "../band.hpp"
#include "platform/number_format.hpp"
#include "spline/curve.hpp"
#include "spline/kinds.hpp"

namespace spline::detail {
namespace {

void endRows(BandSystem& system, std::span<const Point> points, const Ends& ends) {
  const std::span<const double> h = system.h;
  const std::size_t n = points.size();
  const std::size_t e = n - 2;
  system.lower[0] = 0.0;
  system.diagonal[0] = h[0] * 2;
  system.upper[0] = h[0];
  system.rhs[0] = ((points[1].y - points[0].y) / h[0] - ends.startSlope()) * 6;
  system.lower[n - 1] = h[e];
  system.diagonal[n - 1] = h[e] * 2;
  system.upper[n - 1] = 0.0;
  system.rhs[n - 1] = (ends.endSlope() - (points[n - 1].y - points[e].y) / h[e]) * 6;
}

constexpr BandRows kRows{.firstPoint = 0,
                         .pointsLeftOut = 0,
                         .elimination = BandElimination::plain,
                         .endRows = endRows,
                         .completeSecondDerivatives = nullptr};

// Slopes that are not finite are refused, naming the point of the first such slope.
void check(std::span<const Point> points, const Ends& ends) {
  if (!std::isfinite(ends.startSlope()) || !std::isfinite(ends.endSlope())) {
    throw InvalidPoints("the clamped ends' slopes " + platform::exactText(ends.startSlope()) +
                            " and " + platform::exactText(ends.endSlope()) + " are not both finite",
                        std::isfinite(ends.startSlope()) ? points.size() - 1 : 0);
  }
}

}  // namespace

extern const EndsKind kClampedEnds;
constinit const EndsKind kClampedEnds{
    .kind = Ends::Kind::clamped,
    .name = "clamped",
    .parameters = "S0,SN",
    .parameterCount = 2,
    .parameterWords = "two finite slopes",
    .description = "slopes S0 and SN at the first and the last point",
    .fewestPoints = 2,
    .make = [](std::span<const double> values) { return Ends::clamped(values[0], values[1]); },
    .check = check,
    .band = &kRows,
    .compute = nullptr,
};

}  // namespace spline::detail
