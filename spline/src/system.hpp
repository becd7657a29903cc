#pragma once

// The linear system for the second derivatives of the curve, inside the spline library.
//
// For n points, row j (j = 0 .. n - 4) is the smoothness condition at point j + 1, with
// S(i) the second derivative at point i, S(0) = 0 and S(n - 2) = 0 (so the last row has
// nothing right of the diagonal), and h[i] = x[i + 1] - x[i]:
//
//   h[j] S(j) + 2 (h[j] + h[j+1]) S(j+1) + h[j+1] S(j+2)
//       = 6 ((y[j+2] - y[j+1]) / h[j+1] - (y[j+1] - y[j]) / h[j])

#include <span>
#include <vector>

#include "linalg/dense.hpp"
#include "spline/ends.hpp"
#include "spline/point.hpp"

namespace spline::detail {

// For the n = points.size() points: fills stepWidths[0 .. n - 2] with the widths h, and A
// (n - 3 by n - 3, cleared first) and r (n - 3 elements) with the rows above.
// stepWidths holds at least n - 1 elements. Large systems are shared out over up to threads
// threads.
void assembleSystem(std::span<const Point> points, std::span<double> stepWidths, linalg::Matrix& A,
                    linalg::Vector& r, int threads = 1);

// The same system by its diagonal alone, the off-diagonal entries of row j being h[j] and
// h[j + 1]: fills stepWidths[0 .. n - 2], diagonal[0 .. n - 4] and rhs[0 .. n - 4].
void assembleTridiagonal(std::span<const Point> points, std::span<double> stepWidths,
                         std::span<double> diagonal, std::span<double> rhs, int threads = 1);

// The system of any kind of ends but straightLast, by its entries that are not structurally
// zero. Row i has lower[i] in column i - 1 (i >= 1), diagonal[i], and upper[i] in column
// i + 1 (i <= m - 2); a cyclic (periodic) system also has lower[0] in column m - 1 and
// upper[m - 1] in column 0. Unknown i is the second derivative at point i + firstPoint.
//
// With r(j) = ((y[j+1] - y[j]) / h[j] - (y[j] - y[j-1]) / h[j-1]) * 6 and the inner row
// at point j: h[j-1], (h[j-1] + h[j]) * 2, h[j], right-hand side r(j):
//   natural: the inner rows j = 1 .. n - 2 (S(0) = S(n - 1) = 0).
//   clamped: row 0 is h[0] * 2, h[0] = ((y[1] - y[0]) / h[0] - s0) * 6; the inner rows;
//     row n - 1 is h[n-2], h[n-2] * 2 = (sn - (y[n-1] - y[n-2]) / h[n-2]) * 6.
//   notAKnot: unknowns S(1) .. S(n - 2); row 1 is h[0] + h[1] * 2, h[1] - h[0] =
//     (r(1) * h[1]) / (h[0] + h[1]); the inner rows; row n - 2 is h[n-3] - h[n-2],
//     h[n-3] * 2 + h[n-2] = (r(n-2) * h[n-3]) / (h[n-3] + h[n-2]).
//   periodic: unknowns S(0) .. S(n - 2), S(n - 1) = S(0); row j for j = 0 .. n - 2 is the
//     inner row with point n - 2 before point 0 and point 0 after point n - 2; row 0's
//     right-hand side is ((y[1] - y[0]) / h[0] - (y[n-1] - y[n-2]) / h[n-2]) * 6.
struct BandSystem {
  std::vector<double> h;  // the step widths h[0 .. n - 2]
  std::vector<double> lower;
  std::vector<double> diagonal;
  std::vector<double> upper;
  std::vector<double> rhs;
  int firstPoint = 0;
  bool cyclic = false;
};

// The system for the points' curve with these ends (not straightLast); the points are at
// least minPointCount(ends).
BandSystem assembleBand(std::span<const Point> points, const Ends& ends, int threads = 1);

// The same system as a dense matrix (m by m, every other entry zero) and right-hand side.
void toDense(const BandSystem& system, linalg::Matrix& A, linalg::Vector& r);

}  // namespace spline::detail
