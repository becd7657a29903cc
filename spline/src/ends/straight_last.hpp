#pragma once

// The system of the default ends, straight-last, as its own solve builds it. For n points,
// row j (j = 0 .. n - 4) is the inner row at point j + 1 (spline/src/band.hpp), with
// S(0) = 0 and S(n - 2) = S(n - 1) = 0, so the last row has nothing right of the diagonal:
//
//   h[j] S(j) + (h[j] + h[j+1]) * 2 S(j+1) + h[j+1] S(j+2) = innerRhs(j + 1)

#include <span>

#include "linalg/dense.hpp"
#include "platform/resources.hpp"
#include "spline/point.hpp"

namespace spline::detail {

// Fills stepWidths[0 .. n - 2] with the widths h, and A (n - 3 by n - 3, cleared first) and
// r (n - 3 elements) with the rows above. stepWidths holds at least n - 1 elements.
void assembleSystem(std::span<const Point> points, std::span<double> stepWidths, linalg::Matrix& A,
                    linalg::Vector& r, const platform::Resources& resources = {});

// The same system by its diagonal alone, the off-diagonal entries of row j being h[j] and
// h[j + 1]: fills stepWidths[0 .. n - 2], diagonal[0 .. n - 4] and rhs[0 .. n - 4].
void assembleTridiagonal(std::span<const Point> points, std::span<double> stepWidths,
                         std::span<double> diagonal, std::span<double> rhs,
                         const platform::Resources& resources = {});

}  // namespace spline::detail
