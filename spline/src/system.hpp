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

#include "linalg/dense.hpp"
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

}  // namespace spline::detail
