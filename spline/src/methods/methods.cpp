/*
 * Looks up a method's constant record by its kind, and from that record tells which knots the
 * curve uses and how few points suffice.
 */
#include <array>
#include <cstddef>
#include <utility>
#include <vector>

#include "spline/kinds.hpp"
#include "spline/methods.hpp"

namespace spline::detail {

extern const MethodKind kSplineMethod;
extern const MethodKind kPchipMethod;
extern const MethodKind kAkimaMethod;
extern const MethodKind kMakimaMethod;
extern const MethodKind kSteffenMethod;
extern const MethodKind kHermiteMethod;
extern const MethodKind kLinearMethod;
extern const MethodKind kPreviousMethod;
extern const MethodKind kNextMethod;
extern const MethodKind kNearestMethod;

namespace {

// methodOf indexes this by the numeric value of Method::Kind, so entries must stand in the
// enumerators' order.
constexpr std::array<const MethodKind*, 10> kMethods{
    &kSplineMethod,  &kPchipMethod,  &kAkimaMethod,    &kMakimaMethod, &kSteffenMethod,
    &kHermiteMethod, &kLinearMethod, &kPreviousMethod, &kNextMethod,   &kNearestMethod};

}  // namespace

std::span<const MethodKind* const> methodKinds() { return kMethods; }

const MethodKind& methodOf(const Method& method) {
  return *kMethods[static_cast<std::size_t>(method.kind())];
}

// Without a knots hook the points are moved through unchanged. With nearest, points at x = 0 and 2
// whose y differ give three knots: 0, the first double above 1, and 2.
std::vector<Point> knotsOf(std::vector<Point> points, const Method& method) {
  const MethodKind& kind = methodOf(method);
  return kind.knots == nullptr ? std::move(points) : kind.knots(points);
}

bool hasOwnKnots(const Method& method) {
  return methodKinds()[static_cast<std::size_t>(method.kind())]->knots != nullptr;
}

}  // namespace spline::detail

namespace spline {

// For the spline kind the ends decide the minimum; fewestPoints is not consulted.
int minPointCount(const Method& method) {
  const detail::MethodKind& kind = detail::methodOf(method);
  return method.kind() == Method::Kind::spline ? minPointCount(method.ends()) : kind.fewestPoints;
}

}  // namespace spline
