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

#include <cstddef>
#include <functional>
#include <span>

#include "platform/resources.hpp"

namespace spline::linalg {

// Forward elimination: afterwards diagonal holds the pivots of the upper triangular matrix
// and rhs has been transformed with it. lower and upper are only read. Returns the zero
// products that would reach a row m (some pivot row q <= m - 2 gave a -0 product).
bool eliminateTridiagonal(std::span<const double> lower, std::span<double> diagonal,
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

// The same two passes on the resources' threads, with the same bits for every input,
// every number of threads and every chunking (linalg/src/chunked_solve.cpp says how and why).
// Below Chunking::serialBelow unknowns, or on one thread, they are the serial passes above.

// How the rows are cut: the defaults, or others for tests that break the method on purpose.
struct Chunking {
  std::size_t rows = 0;     // rows a chunk; 0 chooses from the size and the threads
  std::size_t warmUp = 64;  // rows a chunk's warm-up runs, W
  std::size_t serialBelow = std::size_t{1} << 15;  // fewer unknowns are solved serially
};

// What elimination row i held before it was overwritten: its diagonal entry and its
// right-hand side. A warm-up and a fix-up read them, as the rows are eliminated in place.
struct RowInput {
  double diagonal;
  double rhs;
};
using RowInputs = std::function<RowInput(std::size_t)>;

// eliminateTridiagonal's bits. Returns the zero products that would reach a row m (some
// pivot row q <= m - 2 gave a -0 product), for a last step that follows.
bool eliminateTridiagonal(std::span<const double> lower, std::span<double> diagonal,
                          std::span<const double> upper, std::span<double> rhs,
                          const RowInputs& inputs, const platform::Resources& resources,
                          const Chunking& chunking = {});

// eliminateTridiagonalLastPivoted's bits, its every step but the last on the threads.
bool eliminateTridiagonalLastPivoted(std::span<const double> lower, std::span<double> diagonal,
                                     std::span<double> upper, std::span<double> rhs,
                                     const RowInputs& inputs, const platform::Resources& resources,
                                     const Chunking& chunking = {});

// backSubstituteTridiagonal's bits.
void backSubstituteTridiagonal(std::span<const double> diagonal, std::span<const double> upper,
                               std::span<const double> rhs, std::span<double> solution,
                               const platform::Resources& resources, const Chunking& chunking = {});

}  // namespace spline::linalg
