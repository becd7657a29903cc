#pragma once

// The methods a curve is made by, one record each: how the command line names it, what it
// means, the fewest points it takes, and, for the local Hermite methods, the rule for the
// slope at a point. The spline itself is made by its kind of ends (spline/kinds.hpp); every
// other method sets the slopes m[0 .. n - 1] and goes through the one Hermite form
// (spline/method.hpp). Each method is one source file in spline/src/methods/;
// methodKinds() lists them.

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "platform/resources.hpp"
#include "spline/cubic_spline.hpp"
#include "spline/method.hpp"
#include "spline/point.hpp"

namespace spline::detail {

struct MethodKind {
  Method::Kind kind;
  std::string_view name;         // as --method takes it
  std::string_view description;  // one line, for --help
  // The fewest points, for every method but the spline, whose ends say it.
  int fewestPoints;
  // The method, from the spline's ends and hermite's slopes (each ignored by the others).
  Method (*make)(const Ends& ends, std::span<const double> slopes);
  // Writes m[k] for every point k in [first, last) from the points, of which there are at
  // least fewestPoints, and the given slopes (hermite's; empty for the others). The slope
  // at a point depends on that point's neighbours only, so any ranges give the same bits.
  // Null for the spline.
  void (*slopes)(std::span<const Point> points, std::span<const double> given, std::size_t first,
                 std::size_t last, std::span<double> m);
  // For a method whose pieces are not the Hermite form of one slope a point, writes the
  // coefficients of every segment s in [first, last) itself: a broken line, whose slope on
  // the left of a point (c[k - 1]) differs from the one on its right (c[k]), or a step, whose
  // value jumps at a point (d[k - 1] + ... on the left, d[k] on the right). A segment depends
  // on its own two points only. Null for the others; slopes is then null too.
  void (*pieces)(CubicSpline& spline, std::span<const Point> points, std::size_t first,
                 std::size_t last) = nullptr;
  // For a method whose value changes between two points (nearest, halfway), the knots of its
  // pieces from the points, which passed checkPoints: the x where a piece starts, in
  // increasing order, the first and last points' x among them, each with the value there.
  // pieces then writes a segment from each knot to the next. Null for the others, whose
  // segments run from point to point.
  std::vector<Point> (*knots)(std::span<const Point> points) = nullptr;
};

// The knots of the curve by method through the points, which passed checkPoints: the points
// themselves, moved, but for a method with its own knots.
std::vector<Point> knotsOf(std::vector<Point> points, const Method& method);
// Whether the curve by method has knots of its own, other than the points.
bool hasOwnKnots(const Method& method);

// Segment s of a step: the level y, a = b = c = -0, so that the cubic's sum
// -0 + -0 + -0 + d is d itself, a -0 included (previous, next, nearest).
inline void writeLevel(CubicSpline& spline, std::size_t s, double y) {
  spline.a[s] = -0.0;
  spline.b[s] = -0.0;
  spline.c[s] = -0.0;
  spline.d[s] = y;
}

// The coefficients of every segment of a curve by a method other than the spline, from its
// slopes in the Hermite form (spline/method.hpp); slopes and segments are shared out over the
// run's threads, with the same bits for every count. The points passed checkPoints.
void computeHermite(CubicSpline& spline, std::span<const Point> points, const Method& method,
                    const platform::Resources& resources);

// Every method, in the order of Method::Kind; the first is the default.
std::span<const MethodKind* const> methodKinds();

// The method's record.
const MethodKind& methodOf(const Method& method);

}  // namespace spline::detail
