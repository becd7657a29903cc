#pragma once

// Cyclic tridiagonal square systems A x = r of m >= 3 unknowns: the three diagonals and two
// corner entries,
//   A(i, i - 1) = lower[i] (i >= 1), A(0, m - 1) = lower[0],
//   A(i, i) = diagonal[i],
//   A(i, i + 1) = upper[i] (i <= m - 2), A(m - 1, 0) = upper[m - 1],
// every other entry zero. Time and memory are O(m).
//
// The solve is the dense solver's (linalg/dense.hpp) without row exchanges, restricted to
// the entries that are not structurally zero. Elimination fills only the last column and
// the last row (a bordered elimination), which are kept in two arrays of their own. As in
// linalg/tridiagonal.hpp, the dense loops' products with structural zeros are reproduced
// where they can change the sign of a zero. The bits are the dense solver's wherever it
// makes no exchange and every value stays finite, provided every pivot is positive and no
// entry of the diagonals or corners is zero.

#include <span>

namespace spline::linalg {

// Eliminates and back-substitutes: writes solution[0 .. m - 1]; diagonal and rhs are used
// as working space. The solution must not overlap the other spans.
void solveCyclic(std::span<const double> lower, std::span<double> diagonal,
                 std::span<const double> upper, std::span<double> rhs, std::span<double> solution);

}  // namespace spline::linalg
