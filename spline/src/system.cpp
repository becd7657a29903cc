/*
 * Turns points into the linear equations that a cubic curve's second derivatives satisfy. The step
 * widths come first, since coefficients and right-hand sides are built from them; the rows at
 * inner points can then be shared out over threads, as none reads another. assembleSystem and
 * assembleTridiagonal describe the same equations, as a full matrix or by the diagonal.
 * assembleBand handles other end conditions by filling the inner rows and then adjusting the
 * outermost ones, and toDense spreads its result over a matrix.
 */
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
  // n must be at least 3, because n - 3 below is unsigned and would wrap; n = 3 gives two widths
  // and no rows.
  const std::size_t n = points.size();
  platform::parallelFor({n - 1, kRowsPerThread, threads},
                        [&](std::size_t, std::size_t first, std::size_t last) {
                          for (std::size_t i = first; i < last; ++i) {
                            h[i] = points[i + 1].x - points[i].x;
                          }
                        });
  // Needs the widths filled above, as each row divides by two of them. For neighbours (0, 0), (1,
  // 1), (3, 2) the slopes are 1 and 0.5, so the entry is (0.5 - 1) * 6 = -3.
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
  // n is signed here, so n = 3 ends the loop at -1 and writes no row. With n = 5 the two rows are
  // 2 * (h(0) + h(1)), h(1) and h(1), 2 * (h(1) + h(2)); the last row's right neighbour is dropped
  // because S(3) = 0.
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

namespace spline::detail {

BandSystem assembleBand(std::span<const Point> points, const Ends& ends, int threads) {
  const std::size_t n = points.size();
  BandSystem system;
  system.h.resize(n - 1);
  std::vector<double>& h = system.h;
  platform::parallelFor({n - 1, kRowsPerThread, threads},
                        [&](std::size_t, std::size_t first, std::size_t last) {
                          for (std::size_t i = first; i < last; ++i) {
                            h[i] = points[i + 1].x - points[i].x;
                          }
                        });
  // The unknowns: points first .. first + m - 1; rows at inner points take the inner row.
  std::size_t first = 1;
  std::size_t m = n - 2;
  switch (ends.kind()) {
    case Ends::Kind::clamped:
      first = 0;
      m = n;
      break;
    case Ends::Kind::periodic:
      first = 0;
      m = n - 1;
      system.cyclic = true;
      break;
    default:
      break;
  }
  system.firstPoint = static_cast<int>(first);
  system.lower.resize(m);
  system.diagonal.resize(m);
  system.upper.resize(m);
  system.rhs.resize(m);
  // The inner row at point j, as row i.
  const auto innerRow = [&](std::size_t i, std::size_t j) {
    const Point& left = points[j - 1];
    const Point& middle = points[j];
    const Point& right = points[j + 1];
    system.lower[i] = h[j - 1];
    system.diagonal[i] = (h[j - 1] + h[j]) * 2;
    system.upper[i] = h[j];
    system.rhs[i] = ((right.y - middle.y) / h[j] - (middle.y - left.y) / h[j - 1]) * 6;
  };
  // The row is offset by first: point 1 fills row 0 for natural and not-a-knot ends, but row 1 for
  // clamped and periodic ones, whose row 0 is written in the switch below.
  platform::parallelFor({n - 2, kRowsPerThread, threads},
                        [&](std::size_t, std::size_t begin, std::size_t end) {
                          for (std::size_t j = begin + 1; j < end + 1; ++j) {
                            innerRow(j - first, j);
                          }
                        });
  switch (ends.kind()) {
    case Ends::Kind::clamped: {
      const std::size_t e = n - 2;
      system.lower[0] = 0.0;
      system.diagonal[0] = h[0] * 2;
      system.upper[0] = h[0];
      system.rhs[0] = ((points[1].y - points[0].y) / h[0] - ends.startSlope()) * 6;
      system.lower[n - 1] = h[e];
      system.diagonal[n - 1] = h[e] * 2;
      system.upper[n - 1] = 0.0;
      system.rhs[n - 1] = (ends.endSlope() - (points[n - 1].y - points[e].y) / h[e]) * 6;
      break;
    }
    // The third derivative is continuous at point 1, so S(0) = S(1) - (h[0] / h[1]) * (S(2) -
    // S(1)). Putting this into the inner row and multiplying by h[1] / (h[0] + h[1]) gives row 0;
    // the last row mirrors it. The right-hand sides scale what the inner rows stored, so those
    // must be filled first. With h[0] = 1 and h[1] = 2, row 0 is 5, 1 and its right-hand side
    // shrinks to two thirds.
    case Ends::Kind::notAKnot: {
      const std::size_t i = m - 1;
      system.diagonal[0] = h[0] + h[1] * 2;
      system.upper[0] = h[1] - h[0];
      system.rhs[0] = (system.rhs[0] * h[1]) / (h[0] + h[1]);
      system.lower[i] = h[n - 3] - h[n - 2];
      system.diagonal[i] = h[n - 3] * 2 + h[n - 2];
      system.rhs[i] = (system.rhs[i] * h[n - 3]) / (h[n - 3] + h[n - 2]);
      system.lower[0] = 0.0;
      system.upper[i] = 0.0;
      break;
    }
    case Ends::Kind::periodic: {
      // Row 0 joins the last segment to the first; row n - 2's right neighbour is point 0.
      const std::size_t e = n - 2;
      system.lower[0] = h[e];
      system.diagonal[0] = (h[e] + h[0]) * 2;
      system.upper[0] = h[0];
      system.rhs[0] =
          ((points[1].y - points[0].y) / h[0] - (points[n - 1].y - points[e].y) / h[e]) * 6;
      system.upper[m - 1] = h[e];
      break;
    }
    default:
      // The inner rows left h[0] and h[n - 2] here; they would multiply end derivatives that are
      // 0, so they are cleared.
      system.lower[0] = 0.0;
      system.upper[m - 1] = 0.0;
      break;
  }
  return system;
}

void toDense(const BandSystem& system, linalg::Matrix& A, linalg::Vector& r) {
  const auto m = static_cast<int>(system.diagonal.size());
  for (std::size_t e = 0; e < A.capacity; ++e) {
    A.values[e] = 0.0;
  }
  for (int i = 0; i < m; ++i) {
    const auto s = static_cast<std::size_t>(i);
    if (i > 0) {
      A(i, i - 1) = system.lower[s];
    }
    A(i, i) = system.diagonal[s];
    if (i < m - 1) {
      A(i, i + 1) = system.upper[s];
    }
    r[i] = system.rhs[s];
  }
  // The loop above skips lower[0] and upper[m - 1], which matter only when the first and last
  // unknowns are neighbours.
  if (system.cyclic) {
    A(0, m - 1) = system.lower[0];
    A(m - 1, 0) = system.upper[static_cast<std::size_t>(m - 1)];
  }
}

}  // namespace spline::detail
