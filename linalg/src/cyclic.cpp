#include "linalg/cyclic.hpp"

#include <cmath>
#include <cstddef>
#include <vector>

#include "zero_products.hpp"

namespace spline::linalg {

void solveCyclic(std::span<const double> lower, std::span<double> diagonal,
                 std::span<const double> upper, std::span<double> rhs, std::span<double> solution) {
  const std::size_t m = diagonal.size();
  const std::size_t last = m - 1;
  // column[i] = A(i, m - 1) for i <= m - 2, and row[k] = A(m - 1, k) for k <= m - 2: the
  // corners, the last column's and last row's own entries beside the diagonal, and zeros
  // that the elimination fills in.
  std::vector<double> column(last, 0.0);
  std::vector<double> row(last, 0.0);
  column[0] = lower[0];
  row[0] = upper[last];
  column[last - 1] = upper[last - 1];
  row[last - 1] = lower[last];
  double corner = diagonal[last];  // A(m - 1, m - 1)

  // Step p subtracts multiples of row p from row p + 1 and from the last row, the only rows
  // with an entry in column p. In the dense loops it also subtracts r[p] * (0 / A(p, p))
  // from every row in between, which turns an r[i] of -0 into +0 when that zero is -0
  // (see linalg/tridiagonal.cpp); row i meets such products from steps 0 .. i - 2. Their
  // products with the matrix entries change none: those are nonzero, or a +0.
  detail::ZeroProducts products;
  for (std::size_t p = 0; p < last; ++p) {
    const std::size_t i = p + 1;
    if (i < last) {
      if (i >= 2) {
        products.add(rhs[i - 2], diagonal[i - 2]);
      }
      products.apply(rhs[i]);
      // Row p + 1: columns p + 1 and m - 1 (the same column when p + 1 = m - 2, where
      // column[p + 1] is the row's upper entry).
      const double factor = lower[i] / diagonal[p];
      rhs[i] = rhs[i] - rhs[p] * factor;
      diagonal[i] = diagonal[i] - upper[p] * factor;
      column[i] = column[i] - column[p] * factor;
      // The last row: columns p + 1 and m - 1 (row[p + 1] is a fill-in zero, or the last
      // row's lower entry when p + 1 = m - 2).
      const double lastFactor = row[p] / diagonal[p];
      rhs[last] = rhs[last] - rhs[p] * lastFactor;
      row[i] = row[i] - upper[p] * lastFactor;
      corner = corner - column[p] * lastFactor;
    } else {
      // p = m - 2: the last row is row p + 1; A(m - 2, m - 1) is column[p].
      const double factor = row[p] / diagonal[p];
      rhs[last] = rhs[last] - rhs[p] * factor;
      corner = corner - column[p] * factor;
    }
  }
  diagonal[last] = corner;

  // Back substitution: row i (i <= m - 3) has A(i, i + 1), zeros in columns i + 2 .. m - 2
  // and A(i, m - 1), subtracted in that order; each zero times a negative x[k] is a -0,
  // which turns an accumulated -0 into +0.
  solution[last] = rhs[last] / diagonal[last];
  solution[last - 1] = (rhs[last - 1] - column[last - 1] * solution[last]) / diagonal[last - 1];
  bool negativeBetween = false;  // some x[k], i + 2 <= k <= m - 2, has its sign bit set
  for (std::size_t i = last - 1; i-- > 0;) {
    double acc = rhs[i] - upper[i] * solution[i + 1];
    if (negativeBetween && detail::isNegativeZero(acc)) {
      acc = 0.0;
    }
    acc = acc - column[i] * solution[last];
    solution[i] = acc / diagonal[i];
    negativeBetween = negativeBetween || std::signbit(solution[i + 1]);
  }
}

}  // namespace spline::linalg
