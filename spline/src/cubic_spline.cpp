#include "spline/cubic_spline.hpp"

#include <cstddef>
#include <stdexcept>
#include <vector>

#include "linalg/dense.hpp"
#include "linalg/tridiagonal.hpp"
#include "platform/number_format.hpp"
#include "platform/parallel.hpp"
#include "system.hpp"

namespace spline {
namespace {

std::size_t toSize(int count) { return static_cast<std::size_t>(count); }

// Segments per thread, at the least, when the work is split over cores.
constexpr std::size_t kSegmentsPerThread = std::size_t{1} << 16;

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
    const double dx = points[s + 1].x - points[s].x;
    const double dy = points[s + 1].y - points[s].y;
    spline.a[s] = (G - F) / (dx * 6);
    spline.b[s] = F * 0.5;
    spline.c[s] = dy / dx - (G + F * 2) * (dx / 6);
    spline.d[s] = points[s].y;
  }
}

void solveDense(CubicSpline& spline, std::span<const Point> points) {
  const int n = spline.pointCount;
  const int m = n - 3;  // unknowns: the second derivatives at points 1 .. n - 3
  linalg::Matrix A(m, m);
  linalg::Vector r(m);
  linalg::Vector M(m);
  const auto stepWidths = std::make_unique_for_overwrite<double[]>(toSize(n));
  detail::assembleSystem(points, {stepWidths.get(), toSize(n)}, A, r);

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
void solveTridiagonal(CubicSpline& spline, std::span<const Point> points, int threads) {
  const int n = spline.pointCount;
  const std::size_t m = toSize(n - 3);
  const std::span<double> h(spline.c.get(), toSize(n - 1));
  const std::span<double> diagonal(spline.a.get(), m);
  const std::span<double> rhs(spline.d.get(), m);
  const std::span<double> solution(spline.b.get() + 1, m);
  detail::assembleTridiagonal(points, h, diagonal, rhs, threads);

  linalg::eliminateTridiagonal(h.first(m), diagonal, h.subspan(1, m), rhs);
  linalg::backSubstituteTridiagonal(diagonal, h.subspan(1, m), rhs, solution);
  // Segments are independent, so they are shared out over the cores. Segment k reads b[k]
  // and b[k + 1] and then stores b[k], so each range keeps a copy of the b[last] that the
  // next range overwrites.
  const platform::Split split(toSize(n - 1), kSegmentsPerThread, threads);
  std::vector<double> boundaries(split.parts);
  for (std::size_t part = 0; part + 1 < split.parts; ++part) {
    boundaries[part] = spline.b[split.end(part)];
  }
  platform::parallelFor(split, [&](std::size_t part, std::size_t first, std::size_t last) {
    storeCoefficients(spline, points, first, last, [&](int i) {
      const std::size_t at = toSize(i) + 1;
      return at == last ? boundaries[part] : spline.b[at];
    });
  });
}

}  // namespace

CubicSpline::CubicSpline(int points) : pointCount(points) {
  if (points < kMinPointCount) {
    throw std::invalid_argument("spline::CubicSpline: needs at least " +
                                std::to_string(kMinPointCount) + " points, got " +
                                std::to_string(points));
  }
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
                         int threads) {
  const int n = spline.pointCount;
  if (points.size() < toSize(n)) {
    throw std::invalid_argument("spline::computeCoefficients: the spline needs " +
                                std::to_string(n) + " points, got " +
                                std::to_string(points.size()));
  }
  if (solver == Solver::dense) {
    solveDense(spline, points.first(toSize(n)));
  } else {
    solveTridiagonal(spline, points.first(toSize(n)), threads);
  }
}

void printCoefficients(const CubicSpline& spline, std::string& report) {
  for (int k = 0; k < spline.segmentCount(); ++k) {
    const std::size_t s = toSize(k);
    platform::appendRow(report, k, {spline.a[s], spline.b[s], spline.c[s], spline.d[s]});
  }
}

}  // namespace spline
