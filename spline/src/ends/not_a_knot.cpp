// not-a-knot ends: the third derivative continuous at points 1 and n - 2, so that the first
// two segments are one cubic, and so are the last two. The unknowns are S(1) .. S(n - 2);
// the two conditions are substituted into the inner rows at points 1 and n - 2:
//
//   row at 1:      (h[0] + h[1] * 2) S(1) + (h[1] - h[0]) S(2)
//                      = (innerRhs(1) * h[1]) / (h[0] + h[1])
//   row at n - 2:  (h[n-3] - h[n-2]) S(n-3) + (h[n-3] * 2 + h[n-2]) S(n-2)
//                      = (innerRhs(n-2) * h[n-3]) / (h[n-3] + h[n-2])
//
// and afterwards S(0) = S(1) + ((S(1) - S(2)) * h[0]) / h[1] and
// S(n-1) = S(n-2) + ((S(n-2) - S(n-3)) * h[n-2]) / h[n-3].

#include "../band.hpp"
#include "spline/kinds.hpp"

namespace spline::detail {
namespace {

void endRows(BandSystem& system, std::span<const Point> points, const Ends&) {
  const std::span<const double> h = system.h;
  const std::size_t n = points.size();
  const std::size_t i = system.diagonal.size() - 1;
  system.diagonal[0] = h[0] + h[1] * 2;
  system.upper[0] = h[1] - h[0];
  system.rhs[0] = (system.rhs[0] * h[1]) / (h[0] + h[1]);
  system.lower[i] = h[n - 3] - h[n - 2];
  system.diagonal[i] = h[n - 3] * 2 + h[n - 2];
  system.rhs[i] = (system.rhs[i] * h[n - 3]) / (h[n - 3] + h[n - 2]);
  system.lower[0] = 0.0;
  system.upper[i] = 0.0;
}

void completeSecondDerivatives(std::span<double> S, std::span<const double> h) {
  const std::size_t n = S.size();
  S[0] = S[1] + ((S[1] - S[2]) * h[0]) / h[1];
  S[n - 1] = S[n - 2] + ((S[n - 2] - S[n - 3]) * h[n - 2]) / h[n - 3];
}

// The first row's |h[1] - h[0]| is below its diagonal h[0] + 2 h[1], and so is the entry
// below, h[1]; but the last row's lower entry h[n-3] - h[n-2] can exceed the pivot above it
// when h[n-2] is much wider than its neighbours, and the dense search then exchanges the
// last two rows.
constexpr BandRows kRows{.firstPoint = 1,
                         .pointsLeftOut = 2,
                         .elimination = BandElimination::lastPivoted,
                         .endRows = endRows,
                         .completeSecondDerivatives = completeSecondDerivatives};

}  // namespace

extern const EndsKind kNotAKnotEnds;
constinit const EndsKind kNotAKnotEnds{
    .kind = Ends::Kind::notAKnot,
    .name = "not-a-knot",
    .parameters = "",
    .parameterCount = 0,
    .parameterWords = "",
    .description = "the first two segments one cubic, and the last two",
    // Two conditions on distinct segments.
    .fewestPoints = 4,
    .make = [](std::span<const double>) { return Ends::notAKnot(); },
    .check = nullptr,
    .band = &kRows,
    .compute = nullptr,
};

}  // namespace spline::detail
