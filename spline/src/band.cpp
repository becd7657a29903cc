#include "band.hpp"

#include <algorithm>
#include <cstddef>
#include <span>

#include "linalg/cyclic.hpp"
#include "linalg/tridiagonal.hpp"
#include "platform/parallel.hpp"

namespace spline::detail {
namespace {

// Rows (or segments) per thread, at the least, when the work is split over cores.
constexpr std::size_t kRowsPerThread = std::size_t{1} << 16;

}  // namespace

void fillStepWidths(std::span<const Point> points, std::span<double> h,
                    const platform::Resources& resources) {
  platform::parallelFor(resources, {points.size() - 1, kRowsPerThread, resources},
                        [&](std::size_t, std::size_t first, std::size_t last) {
                          for (std::size_t i = first; i < last; ++i) {
                            h[i] = points[i + 1].x - points[i].x;
                          }
                        });
}

BandSystem assembleBand(std::span<const Point> points, const Ends& ends, const BandRows& rows,
                        const platform::Resources& resources) {
  const std::size_t n = points.size();
  const std::size_t first = rows.firstPoint;
  const std::size_t m = n - rows.pointsLeftOut;
  BandSystem system;
  system.h.resize(n - 1);
  fillStepWidths(points, system.h, resources);
  system.firstPoint = first;
  system.cyclic = rows.elimination == BandElimination::cyclic;
  system.lower.resize(m);
  system.diagonal.resize(m);
  system.upper.resize(m);
  system.rhs.resize(m);
  const std::span<const double> h = system.h;
  // The inner row at point j is row j - first.
  platform::parallelFor(resources, {n - 2, kRowsPerThread, resources},
                        [&](std::size_t, std::size_t begin, std::size_t end) {
                          for (std::size_t j = begin + 1; j < end + 1; ++j) {
                            const std::size_t i = j - first;
                            system.lower[i] = h[j - 1];
                            system.diagonal[i] = (h[j - 1] + h[j]) * 2;
                            system.upper[i] = h[j];
                            system.rhs[i] = innerRhs(points, h, j);
                          }
                        });
  rows.endRows(system, points, ends);
  return system;
}

void toDense(const BandSystem& system, linalg::Matrix& A, linalg::Vector& r) {
  const auto m = static_cast<int>(system.diagonal.size());
  for (std::size_t e = 0; e < A.capacity; ++e) {
    A.values[e] = 0.0;
  }
  for (int i = 0; i < m; ++i) {
    const auto s = static_cast<std::size_t>(i);
    if (i > 0) {
      A(i, i - 1) = system.lower[s];
    }
    A(i, i) = system.diagonal[s];
    if (i < m - 1) {
      A(i, i + 1) = system.upper[s];
    }
    r[i] = system.rhs[s];
  }
  if (system.cyclic) {
    A(0, m - 1) = system.lower[0];
    A(m - 1, 0) = system.upper[static_cast<std::size_t>(m - 1)];
  }
}

// Why the O(n) eliminations give the dense bits: no row exchange happens in the dense
// elimination of a plain or cyclic system for strictly increasing x. In every row the
// diagonal entry is at least the sum of the other two band entries (inner rows:
// 2 (h[j-1] + h[j]) against h[j-1] + h[j]; clamped end rows: 2 h against h). Elimination
// keeps that: with upper / pivot below 1 in the row above, the new pivot exceeds
// diagonal - lower, which is at least the row's upper entry and the entry below it. A
// cyclic system has one more candidate in each column p, the last row's entry L_p: the
// corner h[n-2] for p = 0, below pivot_0 = 2 (h[n-2] + h[0]), then the fill
// L_(p+1) = -L_p upper_p / pivot_p, below upper_p = h[p] in magnitude when L_p is below
// pivot_p, and h[p] is below pivot_(p+1) > h[p] + 2 h[p+1]. In column m - 2 the last row
// holds its own h[n-3] plus a fill below h[n-4], against a pivot above h[n-4] + 2 h[n-3].
// Each rounding is monotonic and keeps these inequalities, so the dense pivot search keeps
// every row in place, and every pivot is positive. A kind whose last rows break the bound
// (not-a-knot) names the last-pivoted elimination, which exchanges the last two rows
// exactly when the dense search does.
void solveBand(CubicSpline& spline, std::span<const Point> points, const Ends& ends,
               const BandRows& rows, Solver solver, const platform::Resources& resources) {
  const std::size_t n = points.size();
  BandSystem system = assembleBand(points, ends, rows, resources);
  const std::size_t m = system.diagonal.size();
  // The unknowns are written by the solve (on its threads); the second derivatives it leaves
  // out are zero unless the kind completes them.
  UnsetDoubles S(n);
  std::fill(S.begin(), S.begin() + static_cast<std::ptrdiff_t>(system.firstPoint), 0.0);
  std::fill(S.begin() + static_cast<std::ptrdiff_t>(system.firstPoint + m), S.end(), 0.0);
  const std::span<double> unknowns(S.data() + system.firstPoint, m);
  if (solver == Solver::dense) {
    const auto size = static_cast<int>(m);
    linalg::Matrix A(size, size);
    linalg::Vector r(size);
    linalg::Vector x(size);
    toDense(system, A, r);
    linalg::eliminate(A, r);
    linalg::backSubstitute(A, r, x);
    for (std::size_t i = 0; i < m; ++i) {
      unknowns[i] = x[static_cast<int>(i)];
    }
  } else {
    // What each row held before the elimination overwrote it, for the parallel
    // elimination's warm-ups and fix-ups: the inner rows' formulas, and the end rows as
    // the kind set them (it sets no other row).
    const linalg::RowInput firstRow{system.diagonal.front(), system.rhs.front()};
    const linalg::RowInput lastRow{system.diagonal.back(), system.rhs.back()};
    const std::span<const double> h = system.h;
    const auto inputs = [&](std::size_t i) {
      if (i == 0) {
        return firstRow;
      }
      if (i == m - 1) {
        return lastRow;
      }
      const std::size_t j = i + system.firstPoint;
      return linalg::RowInput{(h[j - 1] + h[j]) * 2, innerRhs(points, h, j)};
    };
    switch (rows.elimination) {
      case BandElimination::cyclic:
        linalg::solveCyclic(system.lower, system.diagonal, system.upper, system.rhs, unknowns);
        break;
      case BandElimination::lastPivoted:
        linalg::eliminateTridiagonalLastPivoted(system.lower, system.diagonal, system.upper,
                                                system.rhs, inputs, resources);
        linalg::backSubstituteTridiagonal(system.diagonal, system.upper, system.rhs, unknowns,
                                          resources);
        break;
      case BandElimination::plain:
        linalg::eliminateTridiagonal(system.lower, system.diagonal, system.upper, system.rhs,
                                     inputs, resources);
        linalg::backSubstituteTridiagonal(system.diagonal, system.upper, system.rhs, unknowns,
                                          resources);
        break;
    }
  }
  if (rows.completeSecondDerivatives != nullptr) {
    rows.completeSecondDerivatives(S, system.h);
  }
  // Segments are independent, so they are shared out over the cores.
  platform::parallelFor(resources, {n - 1, kRowsPerThread, resources},
                        [&](std::size_t, std::size_t first, std::size_t last) {
                          for (std::size_t s = first; s < last; ++s) {
                            storeSegment(spline, points, s, S[s], S[s + 1]);
                          }
                        });
}

}  // namespace spline::detail
