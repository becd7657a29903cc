// hermite: the slopes given, one per point (--slopes COLUMN).

#include "spline/methods.hpp"

namespace spline::detail {
namespace {

// Copies only [first, last), so calls on disjoint ranges write disjoint entries of m. Both given
// and m are indexed by point number, not from first, so given needs at least last values; its
// length isn't checked here.
void slopes(std::span<const Point>, std::span<const double> given, std::size_t first,
            std::size_t last, std::span<double> m) {
  for (std::size_t k = first; k < last; ++k) {
    m[k] = given[k];
  }
}

}  // namespace

extern const MethodKind kHermiteMethod;
constinit const MethodKind kHermiteMethod{
    .kind = Method::Kind::hermite,
    .name = "hermite",
    .description = "the slopes given in a field of the input (--slopes)",
    .fewestPoints = 2,
    .make = [](const Ends&, std::span<const double> slopes) { return Method::hermite(slopes); },
    .slopes = slopes,
};

}  // namespace spline::detail
