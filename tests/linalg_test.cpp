/*
 * Checks the dense linear solver: elimination with row exchanges, back substitution, and the
 * matrix and vector records they work on. Most tests build a small system from lists and pass it
 * through elimination, which reduces the matrix and right side in place, then back substitution,
 * which reads the answer from them. Beyond the solution, the tests look at what elimination leaves
 * in the matrix: its sign, its reduced flag and the zeros below the diagonal. The rest cover
 * empty, singular and refused sizes.
 */
#include "linalg/dense.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <stdexcept>
#include <vector>

namespace {

using spline::linalg::Matrix;
using spline::linalg::Vector;

// The list is stored row by row, so element e lands in row e / n, column e % n. Nothing checks its
// length: it must hold exactly n * n numbers, as a longer one would write past the storage.
Matrix makeMatrix(int n, std::initializer_list<double> rowMajor) {
  Matrix m(n, n);
  int e = 0;
  for (const double v : rowMajor) {
    m.values[static_cast<std::size_t>(e++)] = v;
  }
  return m;
}

Vector makeVector(std::initializer_list<double> elements) {
  Vector v(static_cast<int>(elements.size()));
  int i = 0;
  for (const double e : elements) {
    v[i++] = e;
  }
  return v;
}

// Keeps the matrix as elimination left it, so a test can inspect the sign and the triangle next to
// the solution.
struct Solved {
  Matrix A;
  Vector x;
};

// The order matters: back substitution needs both the reduced matrix and the right side that
// elimination changed along with it.
Solved solve(int n, std::initializer_list<double> A, std::initializer_list<double> r) {
  Solved s{makeMatrix(n, A), Vector(n)};
  Vector rhs = makeVector(r);
  spline::linalg::eliminate(s.A, rhs);
  spline::linalg::backSubstitute(s.A, rhs, s.x);
  return s;
}

// The lists only refer to arrays that live as long as the table of cases, so a Case must not
// outlive that table.
struct Case {
  const char* name;
  int n;
  std::initializer_list<double> A;
  std::initializer_list<double> r;
  std::vector<double> expected;  // by hand; the tridiagonal one also by a separate calculation
  // The matrix's sign after elimination: it starts at 1 and flips with each row exchange, so -1
  // means an odd number of them.
  double sign;
};

TEST(DenseSolver, SolvesExactly) {
  const Case cases[] = {
      // the pivot search picks row 1: one exchange
      {"exchange", 2, {0, 1, 1, 0}, {1, 2}, {2, 1}, -1.0},
      // |-2| ties with the diagonal 2: the diagonal stays the pivot
      {"tie keeps diagonal", 2, {2, 1, -2, 3}, {3, 1}, {1, 1}, 1.0},
      // the largest magnitude below the diagonal wins: rows 0 and 2 change places
      {"largest below", 3, {1, 0, 0, 0, 1, 0, 4, 0, 1}, {1, 2, 6}, {1, 2, 2}, -1.0},
      // strictly diagonally dominant, symmetric, tridiagonal: no exchange
      {"tridiagonal",
       4,
       {4, 1, 0, 0, 1, 4, 1, 0, 0, 1, 4, 1, 0, 0, 1, 4},
       {5, 6, 6, 5},
       {1, 1, 1, 1},
       1.0},
      {"one by one", 1, {4}, {2}, {0.5}, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Solved s = solve(c.n, c.A, c.r);
    EXPECT_TRUE(s.A.reduced);
    EXPECT_EQ(s.A.sign, c.sign);
    for (int i = 0; i < c.n; ++i) {
      EXPECT_EQ(s.x[i], c.expected[static_cast<std::size_t>(i)]) << "x[" << i << "]";
    }
    for (int i = 0; i < c.n; ++i) {
      for (int k = 0; k < i; ++k) {
        // The sign bit is checked separately because -0.0 compares equal to 0.0 and would pass the
        // next check.
        EXPECT_EQ(std::signbit(s.A(i, k)), false);
        EXPECT_EQ(s.A(i, k), 0.0) << "below the diagonal at (" << i << ", " << k << ")";
      }
    }
  }
}

// In column 0 the diagonal 0.8 is already the largest magnitude, above 3/7 and 0.1, so no exchange
// moves the entry whose rounding matters here.
TEST(DenseSolver, EliminationStoresExactZerosBelowTheDiagonal) {
  // Computed, A(1, 0) - 0.8 * (A(1, 0) / 0.8) would be -0x1p-54, not zero.
  Matrix A = makeMatrix(3, {0.8, 1, 2, 3.0 / 7.0, 5, 1, 0.1, 1, 7});
  Vector r = makeVector({1, 1, 1});
  spline::linalg::eliminate(A, r);
  for (int i = 1; i < 3; ++i) {
    for (int k = 0; k < i; ++k) {
      EXPECT_EQ(A(i, k), 0.0) << "(" << i << ", " << k << ")";
    }
  }
}

TEST(DenseSolver, ZeroSizedSystemTouchesNothing) {
  Matrix A(0, 0);
  EXPECT_EQ(A.values, nullptr);
  EXPECT_EQ(A.capacity, 0U);
  Vector r(0);
  EXPECT_EQ(r.values, nullptr);
  // One element longer than the system, so a stray write to x[0] would replace the 42.
  Vector x(1);
  x[0] = 42.0;
  spline::linalg::eliminate(A, r);
  spline::linalg::backSubstitute(A, r, x);
  EXPECT_TRUE(A.reduced);
  EXPECT_EQ(x[0], 42.0);
}

// Column 0 holds only zeros, so no exchange helps and the sign stays 1. The multiplier 0 / 0 is
// NaN, which spreads to both unknowns.
TEST(DenseSolver, ZeroPivotColumnGivesNaNNotACrash) {
  const Solved s = solve(2, {0, 1, 0, 1}, {1, 1});
  EXPECT_EQ(s.A.sign, 1.0);
  EXPECT_TRUE(std::isnan(s.x[0]));
  EXPECT_TRUE(std::isnan(s.x[1]));
}

// Three columns against two rows show that the swap covers the row's full width, not just a square
// part.
TEST(DenseSolver, ExchangeRowsSwapsWholeRowsAndFlipsTheSign) {
  Matrix A(2, 3);
  for (int e = 0; e < 6; ++e) {
    A.values[static_cast<std::size_t>(e)] = e;
  }
  spline::linalg::exchangeRows(A, 0, 1);
  EXPECT_EQ(A.sign, -1.0);
  const double expected[] = {3, 4, 5, 0, 1, 2};
  for (int e = 0; e < 6; ++e) {
    EXPECT_EQ(A.values[static_cast<std::size_t>(e)], expected[e]);
  }
  spline::linalg::exchangeRows(A, 1, 0);
  EXPECT_EQ(A.sign, 1.0);
}

TEST(DenseRecords, SizesAndRefusals) {
  const Matrix wide(2, 3);
  EXPECT_EQ(wide.rows, 2);
  EXPECT_EQ(wide.columns, 3);
  EXPECT_EQ(wide.capacity, 6U);
  EXPECT_NE(wide.values, nullptr);
  EXPECT_EQ(wide.sign, 1.0);
  EXPECT_FALSE(wide.reduced);

  const Matrix empty(3, 0);
  EXPECT_EQ(empty.capacity, 0U);
  EXPECT_EQ(empty.values, nullptr);

  // The product of -1 and -1 is a valid 1, so this is refused only if each dimension is checked by
  // itself.
  EXPECT_THROW(Matrix(-1, -1), std::invalid_argument);
  EXPECT_THROW(Matrix(2, -3), std::invalid_argument);

  // Unlike a matrix, a vector accepts a negative size: it keeps the number but allocates nothing.
  const Vector negative(-2);
  EXPECT_EQ(negative.size, -2);
  EXPECT_EQ(negative.capacity, 0U);
  EXPECT_EQ(negative.values, nullptr);
}

}  // namespace
