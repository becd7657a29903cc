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

namespace linalg {

// Forward elimination: afterwards diagonal holds the pivots of the upper triangular matrix
// and rhs has been transformed with it. lower and upper are only read.
void eliminateTridiagonal(std::span<const double> lower, std::span<double> diagonal,
                          std::span<const double> upper, std::span<double> rhs);

// Back substitution on the eliminated system: writes solution[0 .. m - 1], m being
// diagonal.size(). The solution must not overlap the other spans.
void backSubstituteTridiagonal(std::span<const double> diagonal, std::span<const double> upper,
                               std::span<const double> rhs, std::span<double> solution);

}  // namespace linalg
