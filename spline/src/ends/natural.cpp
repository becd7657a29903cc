// natural ends: no curvature at the first and the last point. The unknowns are
// S(1) .. S(n - 2), S(0) = S(n - 1) = 0, and every row is an inner row.

#include "../band.hpp"
#include "spline/kinds.hpp"

namespace spline::detail {
namespace {

void endRows(BandSystem& system, std::span<const Point>, const Ends&) {
  system.lower.front() = 0.0;
  system.upper.back() = 0.0;
}

constexpr BandRows kRows{.firstPoint = 1,
                         .pointsLeftOut = 2,
                         .elimination = BandElimination::plain,
                         .endRows = endRows,
                         .completeSecondDerivatives = nullptr};

}  // namespace

extern const EndsKind kNaturalEnds;
constinit const EndsKind kNaturalEnds{
    .kind = Ends::Kind::natural,
    .name = "natural",
    .parameters = "",
    .parameterCount = 0,
    .parameterWords = "",
    .description = "no curvature at the first and the last point",
    .fewestPoints = 3,
    .make = [](std::span<const double>) { return Ends::natural(); },
    .check = nullptr,
    .band = &kRows,
    .compute = nullptr,
};

}  // namespace spline::detail
