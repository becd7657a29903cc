#pragma once

// What the dense elimination's products with structural zeros do, for the banded solvers
// that skip them. In the dense loops, pivot step p also subtracts r[p] * (0 / A(p, p)) from
// every row i >= p + 2. That zero has the sign of r[p] times that of A(p, p); subtracting
// it changes r[i] only when r[i] is -0 and the zero is -0 too: -0 - (-0) = +0. The same
// products leave the matrix's entries as they are, being nonzero or the +0 of a structural
// zero, which no zero subtracted from it can turn into -0.

#include <cmath>

namespace spline::linalg::detail {

inline bool isNegativeZero(double value) { return value == 0.0 && std::signbit(value); }

// The zero products that reach a row from the pivot rows above it.
class ZeroProducts {
 public:
  // Counts the product of pivot row q, with right-hand side rhs and pivot diagonal.
  void add(double rhs, double diagonal) {
    negative_ = negative_ || (std::signbit(rhs) != std::signbit(diagonal));
  }
  // What those products do to a right-hand side: -0 becomes +0 once any of them was -0.
  void apply(double& rhs) const {
    if (negative_ && isNegativeZero(rhs)) {
      rhs = 0.0;
    }
  }

 private:
  bool negative_ = false;  // some counted row gave a -0 product
};

}  // namespace spline::linalg::detail
