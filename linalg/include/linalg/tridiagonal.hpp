#pragma once

// Tridiagonal square systems A x = r of m unknowns, given by their three diagonals:
// A(i, i - 1) = lower[i] (i >= 1), A(i, i) = diagonal[i], A(i, i + 1) = upper[i] (i < m - 1).
// Time and memory are O(m).
//
// The two passes are those of the dense solver (linalg/dense.hpp) without its row
// exchanges, restricted to the entries that are not structurally zero, and give the same
// bits as the dense solver wherever it makes no exchange and every value stays finite,
// provided no entry of the three diagonals is zero. For that they also reproduce what the
// dense loops' products with structural zeros do: such a product is a zero, and
// subtracting it changes nothing but, possibly, the sign of a zero result.
//
// Nothing here checks for a zero pivot or pivots at all: the caller's matrix must need no
// row exchange, as a strictly diagonally dominant one never does.

#include <span>

namespace spline::linalg {

// Forward elimination: afterwards diagonal holds the pivots of the upper triangular matrix
// and rhs has been transformed with it. lower and upper are only read.
void eliminateTridiagonal(std::span<const double> lower, std::span<double> diagonal,
                          std::span<const double> upper, std::span<double> rhs);

// The same elimination for a matrix whose last pivot step may exchange rows: where
// |lower[m - 1]| exceeds the pivot of row m - 2, the dense pivot search swaps the last two
// rows, and so does this, with their right-hand sides. Row m - 2 is then the old last row,
// (lower[m - 1], diagonal[m - 1]) in columns m - 2 and m - 1, and the old row m - 2 is
// eliminated against it; diagonal and upper afterwards describe the upper triangular
// matrix as for eliminateTridiagonal, so that backSubstituteTridiagonal(diagonal, upper,
// ...) finishes the solve. Every earlier step must need no exchange. Returns whether the
// rows were exchanged.
bool eliminateTridiagonalLastPivoted(std::span<const double> lower, std::span<double> diagonal,
                                     std::span<double> upper, std::span<double> rhs);

// Back substitution on the eliminated system: writes solution[0 .. m - 1], m being
// diagonal.size(). The solution must not overlap the other spans.
void backSubstituteTridiagonal(std::span<const double> diagonal, std::span<const double> upper,
                               std::span<const double> rhs, std::span<double> solution);

}  // namespace spline::linalg
