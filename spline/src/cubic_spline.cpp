#include "spline/cubic_spline.hpp"

#include <cstddef>
#include <stdexcept>

#include "linalg/dense.hpp"
#include "platform/number_format.hpp"
#include "system.hpp"

namespace spline {
namespace {

std::size_t toSize(int count) { return static_cast<std::size_t>(count); }

}  // namespace

CubicSpline::CubicSpline(int points) : pointCount(points) {
  if (points < kMinPointCount) {
    throw std::invalid_argument("spline::CubicSpline: needs at least " +
                                std::to_string(kMinPointCount) + " points, got " +
                                std::to_string(points));
  }
  const std::size_t segments = toSize(points - 1);
  a = std::make_unique_for_overwrite<double[]>(segments);
  b = std::make_unique_for_overwrite<double[]>(segments);
  c = std::make_unique_for_overwrite<double[]>(segments);
  d = std::make_unique_for_overwrite<double[]>(segments);
}

CubicSpline::~CubicSpline() {
  a.reset();
  b.reset();
  c.reset();
  d.reset();
}

void computeCoefficients(CubicSpline& spline, std::span<const Point> points) {
  const int n = spline.pointCount;
  if (points.size() < toSize(n)) {
    throw std::invalid_argument("spline::computeCoefficients: the spline needs " +
                                std::to_string(n) + " points, got " +
                                std::to_string(points.size()));
  }
  const int m = n - 3;  // unknowns: the second derivatives at points 1 .. n - 3
  const auto x = [&](int i) { return points[toSize(i)].x; };
  const auto y = [&](int i) { return points[toSize(i)].y; };

  linalg::Matrix A(m, m);
  linalg::Vector r(m);
  linalg::Vector M(m);
  const auto stepWidths = std::make_unique_for_overwrite<double[]>(toSize(n));
  detail::assembleSystem(points.first(toSize(n)), {stepWidths.get(), toSize(n)}, A, r);

  linalg::eliminate(A, r);
  linalg::backSubstitute(A, r, M);

  // F and G are the second derivatives at the segment's left and right ends.
  for (int k = 0; k <= n - 2; ++k) {
    double F = 0.0;
    double G = 0.0;
    if (k == 0) {
      G = M[0];
    } else if (k == n - 3) {
      F = M[k - 1];
    } else if (k == n - 2) {
      // the straight last segment
    } else {
      F = M[k - 1];
      G = M[k];
    }
    const double dx = x(k + 1) - x(k);
    const double dy = y(k + 1) - y(k);
    const std::size_t s = toSize(k);
    spline.a[s] = (G - F) / (dx * 6);
    spline.b[s] = F * 0.5;
    spline.c[s] = dy / dx - (G + F * 2) * (dx / 6);
    spline.d[s] = y(k);
  }
}

void printCoefficients(const CubicSpline& spline, std::string& report) {
  for (int k = 0; k < spline.segmentCount(); ++k) {
    const std::size_t s = toSize(k);
    platform::appendRow(report, k, {spline.a[s], spline.b[s], spline.c[s], spline.d[s]});
  }
}

}  // namespace spline
