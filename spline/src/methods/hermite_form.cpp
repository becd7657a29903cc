#include <cstddef>
#include <vector>

#include "local_slopes.hpp"
#include "platform/parallel.hpp"
#include "spline/methods.hpp"

namespace spline::detail {
namespace {

// Points (or segments) per thread, at the least, when the work is split over cores.
constexpr std::size_t kPointsPerThread = std::size_t{1} << 16;

// Segment s of the Hermite form, from the slopes m0 and m1 at its ends:
//   t = ((m0 + m1) - d * 2) / h,  a = t / h,  b = (d - m0) / h - t,  c = m0,  d = y[s]
void storeHermiteSegment(CubicSpline& spline, std::span<const Point> points, std::size_t s,
                         double m0, double m1) {
  const double h = width(points, s);
  const double d = secant(points, s);
  const double t = ((m0 + m1) - d * 2) / h;
  spline.a[s] = t / h;
  spline.b[s] = (d - m0) / h - t;
  spline.c[s] = m0;
  spline.d[s] = points[s].y;
}

}  // namespace

void computeHermite(CubicSpline& spline, std::span<const Point> points, const Method& method,
                    const platform::Resources& resources) {
  const MethodKind& kind = methodOf(method);
  const std::size_t n = points.size();
  if (kind.pieces != nullptr) {
    platform::parallelFor(resources, {n - 1, kPointsPerThread, resources},
                          [&](std::size_t, std::size_t first, std::size_t last) {
                            kind.pieces(spline, points, first, last);
                          });
    return;
  }
  std::vector<double> m(n);
  platform::parallelFor(resources, {n, kPointsPerThread, resources},
                        [&](std::size_t, std::size_t first, std::size_t last) {
                          kind.slopes(points, method.slopes(), first, last, m);
                        });
  platform::parallelFor(resources, {n - 1, kPointsPerThread, resources},
                        [&](std::size_t, std::size_t first, std::size_t last) {
                          for (std::size_t s = first; s < last; ++s) {
                            storeHermiteSegment(spline, points, s, m[s], m[s + 1]);
                          }
                        });
}

}  // namespace spline::detail
