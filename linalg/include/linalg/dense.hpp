#pragma once

// Dense square systems A x = r, solved in two passes: Gaussian elimination with partial
// pivoting on A and r together, then back substitution into a separate vector.
//
// Nothing here checks for a singular or ill-conditioned matrix. A zero pivot column makes
// every factor of that step 0/0 and the solution NaN; a zero last diagonal entry makes the
// last unknown infinite or NaN. Such values are returned as they are, without a report.
//
// Every operation is rounded on its own, in the order the loops are written, so that the
// results are the same to the last bit on every compiler and processor.

#include <cstddef>
#include <memory>

namespace spline::linalg {

// A dense matrix in row-major order; element (i, k) is values[i * columns + k].
// The elements are allocated but not cleared.
struct Matrix {
  // Throws std::invalid_argument for a negative dimension; zero rows or columns make an
  // empty matrix with no storage.
  Matrix(int rowCount, int columnCount);

  double& operator()(int i, int k) { return values[index(i, k)]; }
  double operator()(int i, int k) const { return values[index(i, k)]; }

  std::unique_ptr<double[]> values;  // null when nothing was allocated
  int columns = 0;                   // also the row stride
  int rows = 0;
  double sign = 1.0;         // parity of the row permutation: negated by every exchange
  std::size_t capacity = 0;  // number of elements allocated
  bool reduced = false;      // set once forward elimination has run

 private:
  [[nodiscard]] std::size_t index(int i, int k) const {
    return static_cast<std::size_t>(i) * static_cast<std::size_t>(columns) +
           static_cast<std::size_t>(k);
  }
};

// A dense column of doubles, allocated but not cleared.
struct Vector {
  // A size of zero or less allocates nothing.
  explicit Vector(int length);

  double& operator[](int i) { return values[static_cast<std::size_t>(i)]; }
  double operator[](int i) const { return values[static_cast<std::size_t>(i)]; }

  std::unique_ptr<double[]> values;  // null when nothing was allocated
  int size = 0;                      // the length asked for
  std::size_t capacity = 0;          // number of elements allocated
};

// Swaps rows i and j of the matrix and negates its sign.
void exchangeRows(Matrix& matrix, int i, int j);

// Forward elimination with partial pivoting: afterwards the matrix is upper triangular
// (every element below the diagonal is exactly 0.0) and rhs has been transformed with it.
// The vector must hold at least matrix.rows elements.
void eliminate(Matrix& matrix, Vector& rhs);

// Back substitution on an upper triangular matrix; reads only the diagonal and the
// elements above it. Writes solution[0 .. rows - 1]; both vectors must hold at least
// matrix.rows elements.
void backSubstitute(const Matrix& matrix, const Vector& rhs, Vector& solution);

}  // namespace spline::linalg
