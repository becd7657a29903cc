#include "spline/interpolate.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>

namespace spline {

std::array<Point, kTableSize> interpolationTable{};

SampleWalk::SampleWalk(const CubicSpline& curve, std::span<const Point> points,
                       int samplesPerSegment)
    : curve_(&curve),
      points_(points.data()),
      samplesPerSegment_(samplesPerSegment),
      lastSegment_(curve.pointCount - 2) {
  startSegment();
}

void SampleWalk::startSegment() {
  sample_ = 0;
  t_ = 0.0;
  if (segment_ <= lastSegment_) {
    const auto k = static_cast<std::size_t>(segment_);
    // For four samples, width / 4 and width * 0.25 are the same double: both are the
    // width scaled by a power of two, rounded once.
    step_ = (points_[k + 1].x - points_[k].x) / samplesPerSegment_;
  }
}

std::int64_t SampleWalk::index() const {
  return std::int64_t{segment_} * samplesPerSegment_ + sample_;
}

Point SampleWalk::current() const {
  const auto k = static_cast<std::size_t>(segment_);
  if (segment_ > lastSegment_) {
    return points_[k];  // the last point, copied
  }
  return {points_[k].x + t_, segmentValue(*curve_, segment_, t_)};
}

void SampleWalk::advance() {
  if (segment_ > lastSegment_) {
    sample_ = 1;  // past the last point: done
    return;
  }
  t_ = t_ + step_;
  if (++sample_ == samplesPerSegment_) {
    ++segment_;
    startSegment();
  }
}

void SampleWalk::skip(std::int64_t count) {
  const std::int64_t left = samplesPerSegment_ - sample_;  // in the current segment
  if (segment_ <= lastSegment_ && count >= left) {
    // A segment's offsets start again from 0, so whole segments need no running sum.
    const std::int64_t segments = std::min<std::int64_t>(
        1 + (count - left) / samplesPerSegment_, lastSegment_ + 1 - segment_);
    count -= left + (segments - 1) * samplesPerSegment_;
    segment_ += static_cast<int>(segments);
    startSegment();
  }
  for (; count > 0 && !done(); --count) {
    advance();
  }
}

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
  for (SampleWalk walk(spline, points, kSamplesPerSegment); !walk.done(); walk.advance()) {
    table[static_cast<std::size_t>(walk.index())] = walk.current();
  }
}

double evaluate(const CubicSpline& curve, std::span<const Point> points, double x) {
  const auto n = static_cast<std::size_t>(curve.pointCount);
  const auto end = points.begin() + static_cast<std::ptrdiff_t>(n);
  // The first point beyond x; the segment starts at the point before it.
  const auto after =
      std::upper_bound(points.begin(), end, x, [](double v, const Point& p) { return v < p.x; });
  auto k = static_cast<std::size_t>(after - points.begin());
  k = k == 0 ? 0 : k - 1;
  if (points[k].x == x) {
    return points[k].y;
  }
  k = std::min(k, n - 2);
  return segmentValue(curve, static_cast<int>(k), x - points[k].x);
}

std::optional<NonFinite> findNonFinite(const CubicSpline& curve, std::span<const Point> points,
                                       int samplesPerSegment) {
  for (int k = 0; k < curve.segmentCount(); ++k) {
    const auto s = static_cast<std::size_t>(k);
    const std::array<std::pair<const char*, double>, 4> coefficients{
        {{"coefficient a", curve.a[s]},
         {"coefficient b", curve.b[s]},
         {"coefficient c", curve.c[s]},
         {"coefficient d", curve.d[s]}}};
    for (const auto& [quantity, value] : coefficients) {
      if (!std::isfinite(value)) {
        return NonFinite{k, quantity, value};
      }
    }
  }
  for (SampleWalk walk(curve, points, samplesPerSegment); !walk.done(); walk.advance()) {
    const Point sample = walk.current();
    if (!std::isfinite(sample.x) || !std::isfinite(sample.y)) {
      const auto segment = static_cast<int>(
          std::min<std::int64_t>(walk.index() / samplesPerSegment, curve.segmentCount() - 1));
      return std::isfinite(sample.x) ? NonFinite{segment, "a sample's y", sample.y}
                                     : NonFinite{segment, "a sample's x", sample.x};
    }
  }
  return std::nullopt;
}

}  // namespace spline
