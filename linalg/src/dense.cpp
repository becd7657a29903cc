#include "linalg/dense.hpp"

#include <cfloat>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

// The results are fixed to the last bit: IEEE doubles, and no wider intermediates.
static_assert(std::numeric_limits<double>::is_iec559, "IEEE 754 doubles are required");
static_assert(FLT_EVAL_METHOD == 0, "intermediate results must not be kept wider than double");

namespace spline::linalg {
namespace {

std::unique_ptr<double[]> allocate(std::size_t count) {
  if (count == 0) {
    return nullptr;
  }
  return std::make_unique_for_overwrite<double[]>(count);
}

}  // namespace

Matrix::Matrix(int rowCount, int columnCount) : columns(columnCount), rows(rowCount) {
  if (rowCount < 0 || columnCount < 0) {
    throw std::invalid_argument("linalg::Matrix: negative dimension " + std::to_string(rowCount) +
                                " x " + std::to_string(columnCount));
  }
  capacity = static_cast<std::size_t>(rowCount) * static_cast<std::size_t>(columnCount);
  values = allocate(capacity);
}

Vector::Vector(int length)
    : size(length), capacity(length > 0 ? static_cast<std::size_t>(length) : 0) {
  values = allocate(capacity);
}

void exchangeRows(Matrix& matrix, int i, int j) {
  for (int k = 0; k < matrix.columns; ++k) {
    std::swap(matrix(i, k), matrix(j, k));
  }
  matrix.sign = -matrix.sign;
}

void eliminate(Matrix& matrix, Vector& rhs) {
  Matrix& A = matrix;
  Vector& r = rhs;
  for (int p = 0; p < A.rows - 1; ++p) {
    // Partial pivoting: the largest magnitude in column p, the uppermost on a tie. A NaN
    // never compares greater, so it is never chosen.
    double best = 0.0;
    int pivotRow = p;
    for (int i = p; i < A.rows; ++i) {
      if (std::abs(A(i, p)) > best) {
        best = std::abs(A(i, p));
        pivotRow = i;
      }
    }
    if (pivotRow != p) {
      exchangeRows(A, p, pivotRow);
      std::swap(r[p], r[pivotRow]);
    }

    // Subtract factor * row p from every row below, so that column p becomes zero there.
    for (int i = p + 1; i < A.rows; ++i) {
      const double factor = A(i, p) / A(p, p);
      r[i] = r[i] - r[p] * factor;
      A(i, p) = 0.0;  // stored, not computed: the lower triangle is exactly zero
      for (int k = p + 1; k < A.columns; ++k) {
        A(i, k) = A(i, k) - A(p, k) * factor;
      }
    }
  }
  A.reduced = true;
}

void backSubstitute(const Matrix& matrix, const Vector& rhs, Vector& solution) {
  const Matrix& A = matrix;
  Vector& x = solution;
  // x[i] = (r[i] - sum of A(i, k) * x[k] for k > i) / A(i, i), subtracting one product at a
  // time from the left; summing the products first would change the last bits.
  for (int i = A.rows - 1; i >= 0; --i) {
    double acc = rhs[i];
    for (int k = i + 1; k < A.rows; ++k) {
      acc = acc - A(i, k) * x[k];
    }
    x[i] = acc / A(i, i);
  }
}

}  // namespace spline::linalg
