#include "linalg/tridiagonal.hpp"

#include <cmath>
#include <cstddef>

#include "zero_products.hpp"

namespace spline::linalg {

void eliminateTridiagonal(std::span<const double> lower, std::span<double> diagonal,
                          std::span<const double> upper, std::span<double> rhs) {
  // Row i receives the dense loops' zero products of the pivot rows q <= i - 2
  // (zero_products.hpp).
  detail::ZeroProducts products;
  for (std::size_t i = 1; i < diagonal.size(); ++i) {
    const std::size_t p = i - 1;
    if (i >= 2) {
      products.add(rhs[i - 2], diagonal[i - 2]);
    }
    products.apply(rhs[i]);
    // Subtract factor * row p from row i, so that A(i, p) becomes zero.
    const double factor = lower[i] / diagonal[p];
    rhs[i] = rhs[i] - rhs[p] * factor;
    diagonal[i] = diagonal[i] - upper[p] * factor;
  }
}

bool eliminateTridiagonalLastPivoted(std::span<const double> lower, std::span<double> diagonal,
                                     std::span<double> upper, std::span<double> rhs) {
  const std::size_t m = diagonal.size();
  if (m < 2) {
    return false;
  }
  // Every step before the last is that of eliminateTridiagonal, the last row included: its
  // right-hand side receives the zero products of steps 0 .. m - 3 at its own places.
  eliminateTridiagonal(lower.first(m - 1), diagonal.first(m - 1), upper.first(m - 1),
                       rhs.first(m - 1));
  const std::size_t p = m - 2;
  const std::size_t i = m - 1;
  detail::ZeroProducts products;
  for (std::size_t q = 0; q + 2 <= i; ++q) {
    products.add(rhs[q], diagonal[q]);
  }
  products.apply(rhs[i]);
  // The dense search: the larger magnitude in column p, the upper row on a tie.
  if (std::abs(lower[i]) > std::abs(diagonal[p])) {
    // Row p becomes (lower[i], diagonal[i]); row i, (diagonal[p], upper[p]), eliminated.
    const double pivot = lower[i];
    const double right = diagonal[i];
    const double oldPivot = diagonal[p];
    const double oldRight = upper[p];
    const double oldRhs = rhs[p];
    rhs[p] = rhs[i];
    diagonal[p] = pivot;
    upper[p] = right;
    const double factor = oldPivot / pivot;
    rhs[i] = oldRhs - rhs[p] * factor;
    diagonal[i] = oldRight - right * factor;
    return true;
  }
  const double factor = lower[i] / diagonal[p];
  rhs[i] = rhs[i] - rhs[p] * factor;
  diagonal[i] = diagonal[i] - upper[p] * factor;
  return false;
}

void backSubstituteTridiagonal(std::span<const double> diagonal, std::span<const double> upper,
                               std::span<const double> rhs, std::span<double> solution) {
  // x[i] = (r[i] - A(i, i + 1) x[i + 1]) / A(i, i). The dense loop subtracts A(i, k) x[k]
  // for every k > i; for k >= i + 2 that is +0 times x[k], a zero with the sign of x[k],
  // which turns an accumulated -0 into +0 when x[k] carries a sign bit.
  const std::size_t m = diagonal.size();
  bool negativeBeyond = false;  // some x[k], k >= i + 2, has its sign bit set
  for (std::size_t i = m; i-- > 0;) {
    double acc = rhs[i];
    if (i + 1 < m) {
      acc = acc - upper[i] * solution[i + 1];
    }
    if (negativeBeyond && detail::isNegativeZero(acc)) {
      acc = 0.0;
    }
    solution[i] = acc / diagonal[i];
    if (i + 1 < m) {
      negativeBeyond = negativeBeyond || std::signbit(solution[i + 1]);
    }
  }
}

}  // namespace spline::linalg
