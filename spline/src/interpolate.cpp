#include "spline/interpolate.hpp"

#include <cstddef>
#include <stdexcept>
#include <string>

namespace spline {

std::array<Point, kTableSize> interpolationTable{};

void interpolate(const CubicSpline& spline, std::span<const Point> points, std::span<Point> table) {
  const int n = spline.pointCount;
  if (points.size() < static_cast<std::size_t>(n)) {
    throw std::invalid_argument("spline::interpolate: the spline needs " + std::to_string(n) +
                                " points, got " + std::to_string(points.size()));
  }
  const auto needed = static_cast<std::size_t>(tableEntriesFor(n));
  if (table.size() < needed) {
    throw std::length_error("spline::interpolate: the table has " + std::to_string(table.size()) +
                            " entries, " + std::to_string(needed) + " are needed");
  }

  for (int k = 0; k <= n - 2; ++k) {
    const auto s = static_cast<std::size_t>(k);
    const Point& left = points[s];
    const double a = spline.a[s];
    const double b = spline.b[s];
    const double c = spline.c[s];
    const double d = spline.d[s];
    const double step = (points[s + 1].x - left.x) * 0.25;
    const std::size_t first = s * kSamplesPerSegment;
    // The offsets are a running sum, 0, step, step + step, ..., not s * step, and the
    // terms are added from the left, cubic first: both fix the last bits of the samples.
    double t = 0.0;
    for (std::size_t sample = 0; sample < kSamplesPerSegment; ++sample) {
      table[first + sample] = {left.x + t, ((a * t) * t) * t + (b * t) * t + c * t + d};
      t = t + step;
    }
    // The next segment overwrites this entry with its own first sample, the same point.
    table[first + kSamplesPerSegment] = points[s + 1];
  }
}

}  // namespace spline
