#include "spline/kinds.hpp"

#include <array>
#include <cstddef>

namespace spline::detail {

extern const EndsKind kStraightLastEnds;
extern const EndsKind kNaturalEnds;
extern const EndsKind kClampedEnds;
extern const EndsKind kNotAKnotEnds;
extern const EndsKind kPeriodicEnds;

namespace {

constexpr std::array<const EndsKind*, 5> kKinds{&kStraightLastEnds, &kNaturalEnds, &kClampedEnds,
                                                &kNotAKnotEnds, &kPeriodicEnds};

}  // namespace

std::span<const EndsKind* const> endsKinds() { return kKinds; }

const EndsKind& kindOf(const Ends& ends) { return *kKinds[static_cast<std::size_t>(ends.kind())]; }

}  // namespace spline::detail

namespace spline {

int minPointCount(const Ends& ends) { return detail::kindOf(ends).fewestPoints; }

}  // namespace spline
