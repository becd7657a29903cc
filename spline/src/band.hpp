#pragma once

// The linear system for the second derivatives S(0) .. S(n - 1) of a curve through n points,
// by its entries that are not structurally zero, and the steps every kind of ends shares:
// the inner rows, the solve, and the coefficients from the second derivatives.
//
// With h[i] = x[i + 1] - x[i], the inner row at point j (1 <= j <= n - 2) is the
// smoothness condition there,
//
//   h[j-1] S(j-1) + (h[j-1] + h[j]) * 2 S(j) + h[j] S(j+1) = innerRhs(j)
//   innerRhs(j) = ((y[j+1] - y[j]) / h[j] - (y[j] - y[j-1]) / h[j-1]) * 6
//
// each operation in the order written. A kind of ends (spline/src/ends/) chooses the
// unknowns, replaces or adds the rows at the ends, and fills in the second derivatives the
// system leaves out.

#include <cstddef>
#include <memory>
#include <new>
#include <span>
#include <utility>
#include <vector>

#include "linalg/dense.hpp"
#include "platform/resources.hpp"
#include "spline/cubic_spline.hpp"
#include "spline/ends.hpp"
#include "spline/point.hpp"

namespace spline::detail {

// The right-hand side of the inner row at point j, from the step widths h.
inline double innerRhs(std::span<const Point> points, std::span<const double> h, std::size_t j) {
  const Point& left = points[j - 1];
  const Point& middle = points[j];
  const Point& right = points[j + 1];
  return ((right.y - middle.y) / h[j] - (middle.y - left.y) / h[j - 1]) * 6;
}

// Fills h[0 .. n - 2] with the step widths, shared out over the run's threads.
void fillStepWidths(std::span<const Point> points, std::span<double> h,
                    const platform::Resources& resources);

// The coefficients of segment s from the second derivatives F and G at its left and right
// ends, with dx and dy recomputed from the points:
//   a = (G - F) / (dx * 6),  b = F * 0.5,  c = dy / dx - (G + F * 2) * (dx / 6),  d = y[s]
inline void storeSegment(CubicSpline& spline, std::span<const Point> points, std::size_t s,
                         double F, double G) {
  const double dx = points[s + 1].x - points[s].x;
  const double dy = points[s + 1].y - points[s].y;
  spline.a[s] = (G - F) / (dx * 6);
  spline.b[s] = F * 0.5;
  spline.c[s] = dy / dx - (G + F * 2) * (dx / 6);
  spline.d[s] = points[s].y;
}

// Row i of the system has lower[i] in column i - 1 (i >= 1), diagonal[i], and upper[i] in
// column i + 1 (i <= m - 2); a cyclic system also has lower[0] in column m - 1 and
// upper[m - 1] in column 0. Unknown i is S(i + firstPoint).
// An allocator whose resize leaves new elements unset instead of zeroing them on the
// calling thread: every element of a band system is written before it is read, by the
// threads that fill the rows, so that they, not one thread ahead of them, touch the memory
// first.
template <typename T>
struct LeftUnset : std::allocator<T> {
  LeftUnset() = default;
  template <typename U>
  explicit LeftUnset(const LeftUnset<U>& /*other*/) noexcept {}
  template <typename U>
  void construct(U* place) noexcept {
    ::new (static_cast<void*>(place)) U;  // default-initialised: unset for a double
  }
  template <typename U, typename... Args>
  void construct(U* place, Args&&... args) {
    ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
  }
};

// Doubles that resize leaves unset.
using UnsetDoubles = std::vector<double, LeftUnset<double>>;

struct BandSystem {
  UnsetDoubles h;  // the step widths h[0 .. n - 2]
  UnsetDoubles lower;
  UnsetDoubles diagonal;
  UnsetDoubles upper;
  UnsetDoubles rhs;
  std::size_t firstPoint = 0;
  bool cyclic = false;
};

// How the band system of a kind is eliminated.
enum class BandElimination {
  plain,        // no row is ever exchanged
  lastPivoted,  // the last two rows may be exchanged, as the dense pivot search would
  cyclic,       // the two corners too; no row is ever exchanged
};

// What a kind of ends makes of the band system.
struct BandRows {
  std::size_t firstPoint;     // the first unknown is S(firstPoint)
  std::size_t pointsLeftOut;  // m = n - pointsLeftOut unknowns
  BandElimination elimination;
  // Sets the rows that are not inner rows (and the entries of the inner rows that fall
  // outside the band); the inner rows are already there.
  void (*endRows)(BandSystem& system, std::span<const Point> points, const Ends& ends);
  // Fills in S at the points that are not unknowns, from the solution in S and the widths;
  // null when they stay zero.
  void (*completeSecondDerivatives)(std::span<double> S, std::span<const double> h);
};

// The band system of these rows for the points, of which there are at least the kind's
// fewest.
BandSystem assembleBand(std::span<const Point> points, const Ends& ends, const BandRows& rows,
                        const platform::Resources& resources);

// The same system as a dense matrix (m by m, every other entry zero) and right-hand side.
void toDense(const BandSystem& system, linalg::Matrix& A, linalg::Vector& r);

// Assembles, solves (with the dense elimination, or in O(n) with the elimination the rows
// name: the same bits) and stores every segment's coefficients.
void solveBand(CubicSpline& spline, std::span<const Point> points, const Ends& ends,
               const BandRows& rows, Solver solver, const platform::Resources& resources);

}  // namespace spline::detail
