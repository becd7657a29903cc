#include "system.hpp"

#include <cstddef>

namespace spline::detail {
namespace {

std::size_t toSize(int count) { return static_cast<std::size_t>(count); }

}  // namespace

void assembleSystem(std::span<const Point> points, std::span<double> stepWidths, linalg::Matrix& A,
                    linalg::Vector& r) {
  const auto n = static_cast<int>(points.size());
  const auto x = [&](int i) { return points[toSize(i)].x; };
  const auto y = [&](int i) { return points[toSize(i)].y; };
  const auto h = [&](int i) { return stepWidths[toSize(i)]; };

  for (int i = 0; i <= n - 2; ++i) {
    stepWidths[toSize(i)] = x(i + 1) - x(i);
  }

  // Row j is the smoothness condition at point j + 1, with S(i) the second derivative at
  // point i, S(0) = 0 and S(n - 2) = 0 (so the last row has nothing right of the diagonal):
  //   h[j] S(j) + 2 (h[j] + h[j+1]) S(j+1) + h[j+1] S(j+2)
  //       = 6 ((y[j+2] - y[j+1]) / h[j+1] - (y[j+1] - y[j]) / h[j])
  for (int j = 1; j <= n - 3; ++j) {
    r[j - 1] = ((y(j + 1) - y(j)) / h(j) - (y(j) - y(j - 1)) / h(j - 1)) * 6;
  }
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

}  // namespace spline::detail
