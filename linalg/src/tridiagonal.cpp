#include "linalg/tridiagonal.hpp"

#include <cmath>
#include <cstddef>

#include "last_pivot.hpp"
#include "zero_products.hpp"

namespace spline::linalg {

bool eliminateTridiagonal(std::span<const double> lower, std::span<double> diagonal,
                          std::span<const double> upper, std::span<double> rhs) {
  // Row i receives the dense loops' zero products of the pivot rows q <= i - 2
  // (zero_products.hpp). The row above's pivot and right-hand side are kept in locals.
  const std::size_t m = diagonal.size();
  if (m == 0) {
    return false;
  }
  double d = diagonal[0];
  double r = rhs[0];
  bool products = false;  // the zero products of the rows q <= i - 2 include a -0
  for (std::size_t i = 1; i < m; ++i) {
    double input = rhs[i];
    if (products && detail::isNegativeZero(input)) {
      input = 0.0;
    }
    products = products || (std::signbit(r) != std::signbit(d));  // row i - 1's, for row i + 1
    // Subtract factor * row i - 1 from row i, so that A(i, i - 1) becomes zero.
    const double factor = lower[i] / d;
    r = input - r * factor;
    d = diagonal[i] - upper[i - 1] * factor;
    rhs[i] = r;
    diagonal[i] = d;
  }
  return products;
}

bool eliminateTridiagonalLastPivoted(std::span<const double> lower, std::span<double> diagonal,
                                     std::span<double> upper, std::span<double> rhs) {
  const std::size_t m = diagonal.size();
  if (m < 2) {
    return false;
  }
  // Every step before the last is that of eliminateTridiagonal, which hands on the zero
  // products of steps 0 .. m - 3, those that reach the last row.
  const bool products = eliminateTridiagonal(lower.first(m - 1), diagonal.first(m - 1),
                                             upper.first(m - 1), rhs.first(m - 1));
  return detail::eliminateLastPivoted(lower, diagonal, upper, rhs, products);
}

namespace detail {

bool eliminateLastPivoted(std::span<const double> lower, std::span<double> diagonal,
                          std::span<double> upper, std::span<double> rhs, bool products) {
  const std::size_t m = diagonal.size();
  const std::size_t p = m - 2;
  const std::size_t i = m - 1;
  if (products && isNegativeZero(rhs[i])) {
    rhs[i] = 0.0;
  }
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

}  // namespace detail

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
