// periodic ends: the two ends joined with equal value, slope and second derivative, for
// points whose first and last y are equal. The unknowns are S(0) .. S(n - 2), with
// S(n - 1) = S(0): row j (j = 0 .. n - 2) is the inner row at point j, point n - 2 standing
// before point 0 and point 0 after point n - 2, so that row 0 is
//
//   h[n-2] S(n-2) + (h[n-2] + h[0]) * 2 S(0) + h[0] S(1)
//       = ((y[1] - y[0]) / h[0] - (y[n-1] - y[n-2]) / h[n-2]) * 6
//
// and the system is cyclic: h[n-2] stands in the corners, row 0's last column and row
// n - 2's first.

#include "../band.hpp"
#include "platform/number_format.hpp"
#include "spline/curve.hpp"
#include "spline/kinds.hpp"

namespace spline::detail {
namespace {

void endRows(BandSystem& system, std::span<const Point> points, const Ends&) {
  const std::span<const double> h = system.h;
  const std::size_t n = points.size();
  const std::size_t e = n - 2;
  system.lower[0] = h[e];
  system.diagonal[0] = (h[e] + h[0]) * 2;
  system.upper[0] = h[0];
  system.rhs[0] = ((points[1].y - points[0].y) / h[0] - (points[n - 1].y - points[e].y) / h[e]) * 6;
  system.upper[system.diagonal.size() - 1] = h[e];
}

void completeSecondDerivatives(std::span<double> S, std::span<const double>) {
  S[S.size() - 1] = S[0];
}

constexpr BandRows kRows{.firstPoint = 0,
                         .pointsLeftOut = 1,
                         .elimination = BandElimination::cyclic,
                         .endRows = endRows,
                         .completeSecondDerivatives = completeSecondDerivatives};

void check(std::span<const Point> points, const Ends&) {
  if (points.front().y != points.back().y) {
    throw InvalidPoints("periodic ends need the first and the last y equal, got y = " +
                            platform::exactText(points.front().y) +
                            " and y = " + platform::exactText(points.back().y),
                        points.size() - 1);
  }
}

}  // namespace

extern const EndsKind kPeriodicEnds;
constinit const EndsKind kPeriodicEnds{
    .kind = Ends::Kind::periodic,
    .name = "periodic",
    .parameters = "",
    .parameterCount = 0,
    .parameterWords = "",
    .description = "the ends joined (the first and the last y equal)",
    // With fewer, a point's two neighbours would be one point.
    .fewestPoints = 4,
    .make = [](std::span<const double>) { return Ends::periodic(); },
    .check = check,
    .band = &kRows,
    .compute = nullptr,
};

}  // namespace spline::detail
