#pragma once

// The linear system for the second derivatives of the curve, inside the spline library.

#include <span>

#include "linalg/dense.hpp"
#include "spline/point.hpp"

namespace spline::detail {

// For the n = points.size() points: fills stepWidths[0 .. n - 2] with the widths
// x[i + 1] - x[i], and A (n - 3 by n - 3, cleared first) and r (n - 3 elements) with the
// smoothness conditions at points 1 .. n - 3, whose unknowns are the second derivatives
// there. stepWidths holds at least n - 1 elements.
void assembleSystem(std::span<const Point> points, std::span<double> stepWidths, linalg::Matrix& A,
                    linalg::Vector& r);

}  // namespace spline::detail
