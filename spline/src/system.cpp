#include "system.hpp"

#include <cstddef>

namespace spline::detail {
namespace {

// Fills h[0 .. n - 2] and rhs[0 .. n - 4], in the order the rows are written.
void assembleCommon(std::span<const Point> points, std::span<double> h, std::span<double> rhs) {
  const std::size_t n = points.size();
  for (std::size_t i = 0; i + 1 < n; ++i) {
    h[i] = points[i + 1].x - points[i].x;
  }
  for (std::size_t j = 1; j + 2 < n; ++j) {
    const Point& left = points[j - 1];
    const Point& middle = points[j];
    const Point& right = points[j + 1];
    rhs[j - 1] = ((right.y - middle.y) / h[j] - (middle.y - left.y) / h[j - 1]) * 6;
  }
}

}  // namespace

void assembleSystem(std::span<const Point> points, std::span<double> stepWidths, linalg::Matrix& A,
                    linalg::Vector& r) {
  const auto n = static_cast<int>(points.size());
  assembleCommon(points, stepWidths, {r.values.get(), r.capacity});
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
                         std::span<double> diagonal, std::span<double> rhs) {
  assembleCommon(points, stepWidths, rhs);
  for (std::size_t j = 0; j + 3 < points.size(); ++j) {
    diagonal[j] = (stepWidths[j] + stepWidths[j + 1]) * 2;
  }
}

}  // namespace spline::detail
