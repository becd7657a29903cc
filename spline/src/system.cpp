#include "system.hpp"

#include <cstddef>

#include "platform/parallel.hpp"

namespace spline::detail {
namespace {

// Rows per thread, at the least, when the work is split over cores.
constexpr std::size_t kRowsPerThread = std::size_t{1} << 16;

// Fills h[0 .. n - 2] and rhs[0 .. n - 4]. Every element is computed on its own, so they
// are shared out over the cores.
void assembleCommon(std::span<const Point> points, std::span<double> h, std::span<double> rhs,
                    int threads) {
  const std::size_t n = points.size();
  platform::parallelFor({n - 1, kRowsPerThread, threads},
                        [&](std::size_t, std::size_t first, std::size_t last) {
                          for (std::size_t i = first; i < last; ++i) {
                            h[i] = points[i + 1].x - points[i].x;
                          }
                        });
  platform::parallelFor(
      {n - 3, kRowsPerThread, threads}, [&](std::size_t, std::size_t first, std::size_t last) {
        for (std::size_t j = first + 1; j < last + 1; ++j) {
          const Point& left = points[j - 1];
          const Point& middle = points[j];
          const Point& right = points[j + 1];
          rhs[j - 1] = ((right.y - middle.y) / h[j] - (middle.y - left.y) / h[j - 1]) * 6;
        }
      });
}

}  // namespace

void assembleSystem(std::span<const Point> points, std::span<double> stepWidths, linalg::Matrix& A,
                    linalg::Vector& r, int threads) {
  const auto n = static_cast<int>(points.size());
  assembleCommon(points, stepWidths, {r.values.get(), r.capacity}, threads);
  const auto h = [&](int i) { return stepWidths[static_cast<std::size_t>(i)]; };
  for (std::size_t e = 0; e < A.capacity; ++e) {
    A.values[e] = 0.0;
  }
  for (int j = 0; j <= n - 4; ++j) {
    if (j > 0) {
      A(j, j - 1) = h(j);
    }
    A(j, j) = (h(j) + h(j + 1)) * 2;
    if (j < n - 4) {
      A(j, j + 1) = h(j + 1);
    }
  }
}

void assembleTridiagonal(std::span<const Point> points, std::span<double> stepWidths,
                         std::span<double> diagonal, std::span<double> rhs, int threads) {
  assembleCommon(points, stepWidths, rhs, threads);
  platform::parallelFor({points.size() - 3, kRowsPerThread, threads},
                        [&](std::size_t, std::size_t first, std::size_t last) {
                          for (std::size_t j = first; j < last; ++j) {
                            diagonal[j] = (stepWidths[j] + stepWidths[j + 1]) * 2;
                          }
                        });
}

}  // namespace spline::detail
