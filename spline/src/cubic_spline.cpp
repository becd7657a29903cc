/*
 * Allocates a spline's four coefficient arrays, has them computed for a kind of ends, and prints
 * them a row per segment. The point count fixed at construction governs everything after it:
 * computeCoefficients checks it against the ends and takes that many points, and printing runs
 * over the segments between them.
 */
#include "spline/cubic_spline.hpp"

#include <cstddef>
#include <stdexcept>
#include <string>

#include "platform/number_format.hpp"
#include "spline/kinds.hpp"

namespace spline {
namespace {

std::size_t toSize(int count) { return static_cast<std::size_t>(count); }

// The points the spline was made for, the first spline.pointCount of points; throws
// std::invalid_argument when there are fewer, or fewer than the ends need.
std::span<const Point> pointsFor(const CubicSpline& spline, std::span<const Point> points,
                                 const Ends& ends) {
  const int n = spline.pointCount;
  const int fewest = detail::kindOf(ends).fewestPoints;
  // The constructor knows nothing of the ends, so a count it accepted can still be too small for
  // these.
  if (n < fewest) {
    throw std::invalid_argument("spline::computeCoefficients: these ends need at least " +
                                std::to_string(fewest) + " points, the spline has " +
                                std::to_string(n));
  }
  if (points.size() < toSize(n)) {
    throw std::invalid_argument("spline::computeCoefficients: the spline needs " +
                                std::to_string(n) + " points, got " +
                                std::to_string(points.size()));
  }
  // Surplus points are ignored: a spline made for 4 points and given 6 uses the first 4.
  return points.first(toSize(n));
}

}  // namespace

CubicSpline::CubicSpline(int points) : pointCount(points) {
  if (points < kFewestPoints) {
    throw std::invalid_argument("spline::CubicSpline: needs at least " +
                                std::to_string(kFewestPoints) + " points, got " +
                                std::to_string(points));
  }
  // Subtracting after the check keeps the count from going negative and wrapping to a huge size; 5
  // points give 4 segments. The arrays are left uninitialised, so no coefficient may be read
  // before it is computed or copied in.
  const std::size_t segments = toSize(points - 1);
  a = std::make_unique_for_overwrite<double[]>(segments);
  b = std::make_unique_for_overwrite<double[]>(segments);
  c = std::make_unique_for_overwrite<double[]>(segments);
  d = std::make_unique_for_overwrite<double[]>(segments);
}

CubicSpline::~CubicSpline() {
  a.reset();
  b.reset();
  c.reset();
  d.reset();
}

void computeCoefficients(CubicSpline& spline, std::span<const Point> points, Solver solver,
                         const platform::Resources& resources) {
  computeCoefficients(spline, points, Ends::straightLast(), solver, resources);
}

void computeCoefficients(CubicSpline& spline, std::span<const Point> points, const Ends& ends,
                         Solver solver, const platform::Resources& resources) {
  const std::span<const Point> used = pointsFor(spline, points, ends);
  const detail::EndsKind& kind = detail::kindOf(ends);
  // A kind without a check of its own has null here. Every check comes before the solve, so
  // refused points leave the spline's earlier coefficients as they were.
  if (kind.check != nullptr) {
    kind.check(used, ends);
  }
  detail::computeWithKind(spline, used, ends, solver, resources);
}

// Adds to what report already holds, and needs the coefficients to have been computed.
void printCoefficients(const CubicSpline& spline, std::string& report) {
  for (int k = 0; k < spline.segmentCount(); ++k) {
    const std::size_t s = toSize(k);
    platform::appendRow(report, k, {spline.a[s], spline.b[s], spline.c[s], spline.d[s]});
  }
}

}  // namespace spline
