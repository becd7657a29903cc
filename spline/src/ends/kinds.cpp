/*
 * Picks the rules for a spline's end conditions from one table and runs the solve they call for.
 * Both the solve and the minimum point count go through kindOf.
 */
#include "spline/kinds.hpp"

#include <array>
#include <cstddef>

#include "../band.hpp"

namespace spline::detail {

extern const EndsKind kStraightLastEnds;
extern const EndsKind kNaturalEnds;
extern const EndsKind kClampedEnds;
extern const EndsKind kNotAKnotEnds;
extern const EndsKind kPeriodicEnds;

namespace {

// kindOf indexes this array by the number of Ends::Kind, so the entries must stand in the
// enumerators' order.
constexpr std::array<const EndsKind*, 5> kKinds{&kStraightLastEnds, &kNaturalEnds, &kClampedEnds,
                                                &kNotAKnotEnds, &kPeriodicEnds};

}  // namespace

std::span<const EndsKind* const> endsKinds() { return kKinds; }

const EndsKind& kindOf(const Ends& ends) { return *kKinds[static_cast<std::size_t>(ends.kind())]; }

void computeWithKind(CubicSpline& spline, std::span<const Point> points, const Ends& ends,
                     Solver solver, const platform::Resources& resources) {
  const EndsKind& kind = kindOf(ends);
  // A null band marks a kind that solves its own system, as straight-last does, and compute must
  // then be set.
  if (kind.band != nullptr) {
    solveBand(spline, points, ends, *kind.band, solver, resources);
  } else {
    kind.compute(spline, points, ends, solver, resources);
  }
}

}  // namespace spline::detail

namespace spline {

int minPointCount(const Ends& ends) { return detail::kindOf(ends).fewestPoints; }

}  // namespace spline
