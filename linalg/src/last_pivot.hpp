#pragma once

#include <span>

namespace spline::linalg::detail {

// The last step of eliminateTridiagonalLastPivoted, after rows 1 .. m - 2 were eliminated;
// products says whether the zero products of pivot rows 0 .. m - 3 include a -0, which is
// what the elimination of those rows hands on. Returns whether the rows were exchanged.
bool eliminateLastPivoted(std::span<const double> lower, std::span<double> diagonal,
                          std::span<double> upper, std::span<double> rhs, bool products);

}  // namespace spline::linalg::detail
