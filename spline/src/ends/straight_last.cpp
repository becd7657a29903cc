// straight-last, the default ends: no curvature at the first point and at the last two, so
// the last segment is a straight line and the slope jumps at point n - 2, where no condition
// joins the last two segments. The unknowns are S(1) .. S(n - 3).

#include "straight_last.hpp"

#include <cstddef>
#include <memory>
#include <vector>

#include "../band.hpp"
#include "linalg/tridiagonal.hpp"
#include "platform/parallel.hpp"
#include "spline/kinds.hpp"

namespace spline::detail {
namespace {

std::size_t toSize(int count) { return static_cast<std::size_t>(count); }

// Rows (or segments) per thread, at the least, when the work is split over cores.
constexpr std::size_t kRowsPerThread = std::size_t{1} << 16;

// Fills h[0 .. n - 2] and rhs[0 .. n - 4]. Every element is computed on its own, so they
// are shared out over the cores.
void assembleCommon(std::span<const Point> points, std::span<double> h, std::span<double> rhs,
                    const platform::Resources& resources) {
  fillStepWidths(points, h, resources);
  platform::parallelFor(resources, {points.size() - 3, kRowsPerThread, resources},
                        [&](std::size_t, std::size_t first, std::size_t last) {
                          for (std::size_t j = first + 1; j < last + 1; ++j) {
                            rhs[j - 1] = innerRhs(points, h, j);
                          }
                        });
}

// Turns the second derivatives into the coefficients of segments [first, last).
// secondDerivative(i) is the value at point i + 1 for i = 0 .. n - 4; it is read for
// segment k only before segment k's coefficients are stored, and never again after, so it
// may live in the coefficient arrays themselves.
template <typename SecondDerivative>
void storeCoefficients(CubicSpline& spline, std::span<const Point> points, std::size_t first,
                       std::size_t last, SecondDerivative secondDerivative) {
  const int n = spline.pointCount;
  // F and G are the second derivatives at the segment's left and right ends.
  for (std::size_t s = first; s < last; ++s) {
    const auto k = static_cast<int>(s);
    double F = 0.0;
    double G = 0.0;
    if (k == 0) {
      G = secondDerivative(0);
    } else if (k == n - 3) {
      F = secondDerivative(k - 1);
    } else if (k == n - 2) {
      // the straight last segment
    } else {
      F = secondDerivative(k - 1);
      G = secondDerivative(k);
    }
    storeSegment(spline, points, s, F, G);
  }
}

void solveDense(CubicSpline& spline, std::span<const Point> points) {
  const int n = spline.pointCount;
  const int m = n - 3;  // unknowns: the second derivatives at points 1 .. n - 3
  linalg::Matrix A(m, m);
  linalg::Vector r(m);
  linalg::Vector M(m);
  const auto stepWidths = std::make_unique_for_overwrite<double[]>(toSize(n));
  assembleSystem(points, {stepWidths.get(), toSize(n)}, A, r);

  linalg::eliminate(A, r);
  linalg::backSubstitute(A, r, M);
  storeCoefficients(spline, points, 0, toSize(n - 1), [&](int i) { return M[i]; });
}

// The same system on its three diagonals, worked in the coefficient arrays (n - 1 elements
// each) until the coefficients replace it: c holds the step widths h, a the diagonal, d the
// right-hand side, and b[1 .. m] the solution. The off-diagonal entries of row j are
// h[j] and h[j + 1], so both off-diagonals are views of c.
//
// No row exchange can happen, for strictly increasing x: every h is positive, so each
// diagonal entry 2 (h[j] + h[j + 1]) exceeds the sum h[j] + h[j + 1] of its row's
// off-diagonal entries. Elimination keeps that: with the pivot above exceeding h[j], the
// factor h[j] / pivot is below 1, so the new diagonal entry stays above
// 2 (h[j] + h[j + 1]) - h[j] >= h[j + 1], the entry below it. Rounding cannot undo that
// (each step is monotonic and h[j] * factor <= h[j]), so no entry below a pivot is larger
// than the pivot, and the dense pivot search keeps every row where it is.
void solveTridiagonal(CubicSpline& spline, std::span<const Point> points,
                      const platform::Resources& resources) {
  const int n = spline.pointCount;
  const std::size_t m = toSize(n - 3);
  const std::span<double> h(spline.c.get(), toSize(n - 1));
  const std::span<double> diagonal(spline.a.get(), m);
  const std::span<double> rhs(spline.d.get(), m);
  const std::span<double> solution(spline.b.get() + 1, m);
  assembleTridiagonal(points, h, diagonal, rhs, resources);

  // Row j's inputs, as assembleTridiagonal computed them, for the parallel elimination's
  // warm-ups and fix-ups.
  const auto inputs = [&](std::size_t j) {
    return linalg::RowInput{(h[j] + h[j + 1]) * 2, innerRhs(points, h, j + 1)};
  };
  linalg::eliminateTridiagonal(h.first(m), diagonal, h.subspan(1, m), rhs, inputs, resources);
  linalg::backSubstituteTridiagonal(diagonal, h.subspan(1, m), rhs, solution, resources);
  // Segments are independent, so they are shared out over the cores. Segment k reads b[k]
  // and b[k + 1] and then stores b[k], so each range keeps a copy of the b[last] that the
  // next range overwrites.
  const platform::Split split(toSize(n - 1), kRowsPerThread, resources);
  std::vector<double> boundaries(split.parts);
  for (std::size_t part = 0; part + 1 < split.parts; ++part) {
    boundaries[part] = spline.b[split.end(part)];
  }
  platform::parallelFor(resources, split,
                        [&](std::size_t part, std::size_t first, std::size_t last) {
                          storeCoefficients(spline, points, first, last, [&](int i) {
                            const std::size_t at = toSize(i) + 1;
                            return at == last ? boundaries[part] : spline.b[at];
                          });
                        });
}

void compute(CubicSpline& spline, std::span<const Point> points, const Ends&, Solver solver,
             const platform::Resources& resources) {
  if (solver == Solver::dense) {
    solveDense(spline, points);
  } else {
    solveTridiagonal(spline, points, resources);
  }
}

}  // namespace

void assembleSystem(std::span<const Point> points, std::span<double> stepWidths, linalg::Matrix& A,
                    linalg::Vector& r, const platform::Resources& resources) {
  const auto n = static_cast<int>(points.size());
  assembleCommon(points, stepWidths, {r.values.get(), r.capacity}, resources);
  const auto h = [&](int i) { return stepWidths[static_cast<std::size_t>(i)]; };
  for (std::size_t e = 0; e < A.capacity; ++e) {
    A.values[e] = 0.0;
  }
  for (int j = 0; j <= n - 4; ++j) {
    if (j > 0) {
      A(j, j - 1) = h(j);
    }
    A(j, j) = (h(j) + h(j + 1)) * 2;
    if (j < n - 4) {
      A(j, j + 1) = h(j + 1);
    }
  }
}

void assembleTridiagonal(std::span<const Point> points, std::span<double> stepWidths,
                         std::span<double> diagonal, std::span<double> rhs,
                         const platform::Resources& resources) {
  assembleCommon(points, stepWidths, rhs, resources);
  platform::parallelFor(resources, {points.size() - 3, kRowsPerThread, resources},
                        [&](std::size_t, std::size_t first, std::size_t last) {
                          for (std::size_t j = first; j < last; ++j) {
                            diagonal[j] = (stepWidths[j] + stepWidths[j + 1]) * 2;
                          }
                        });
}

extern const EndsKind kStraightLastEnds;
constinit const EndsKind kStraightLastEnds{
    .kind = Ends::Kind::straightLast,
    .name = "straight-last",
    .parameters = "",
    .parameterCount = 0,
    .parameterWords = "",
    .description = "no curvature at the first point and the last two",
    // An unknown in the system: S(1) .. S(n - 3).
    .fewestPoints = 4,
    .make = [](std::span<const double>) { return Ends::straightLast(); },
    .check = nullptr,
    .band = nullptr,
    .compute = compute,
};

}  // namespace spline::detail
