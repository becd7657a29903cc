#include "spline/interpolate.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/parallel.hpp"

namespace spline {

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
    const std::int64_t segments = std::min<std::int64_t>(1 + (count - left) / samplesPerSegment_,
                                                         lastSegment_ + 1 - segment_);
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
  return SegmentAt(curve, points, segmentOf(curve, points, x)).value(x);
}

SegmentIndex::SegmentIndex(const CubicSpline& curve, std::span<const Point> points)
    : curve_(&curve),
      points_(points),
      lastSegment_(static_cast<std::size_t>(curve.pointCount) - 2),
      firstSegment_(lastSegment_ + 1) {
  const std::size_t buckets = firstSegment_.size();
  const double width = points[lastSegment_ + 1].x - points[0].x;
  scale_ = std::isfinite(width) ? static_cast<double>(buckets) / width : 0.0;
  if (!std::isfinite(scale_)) {
    scale_ = 0.0;
  }
  // firstSegment_[j]: the segment of the last point whose bucket is before j (0 if none),
  // so that every x of bucket j is in that segment or one to its right.
  std::size_t j = 0;
  for (std::size_t i = 0; i <= lastSegment_ + 1 && j < buckets; ++i) {
    const std::size_t bucket = bucketOf(points[i].x);
    for (; j <= bucket && j < buckets; ++j) {
      firstSegment_[j] = static_cast<std::uint32_t>(i == 0 ? 0 : std::min(i - 1, lastSegment_));
    }
  }
  for (; j < buckets; ++j) {
    firstSegment_[j] = static_cast<std::uint32_t>(lastSegment_);
  }
}

std::size_t segmentFrom(const CubicSpline& curve, std::span<const Point> points, double x,
                        std::size_t from) {
  const auto last = static_cast<std::size_t>(curve.pointCount) - 2;
  std::size_t k = from;
  while (k < last && points[k + 1].x <= x) {
    ++k;
  }
  return k;
}

namespace {

// F_k(t) of integrate.
double antiderivative(const CubicSpline& curve, std::size_t k, double t) {
  return ((((curve.a[k] * 0.25) * t + curve.b[k] / 3) * t + curve.c[k] * 0.5) * t + curve.d[k]) * t;
}

double area(const CubicSpline& curve, std::span<const Point> points, double a, double b) {
  const std::size_t first = segmentOf(curve, points, a);
  const std::size_t last = segmentOf(curve, points, b);
  const double ta = a - points[first].x;
  const double tb = b - points[last].x;
  if (first == last) {
    return antiderivative(curve, first, tb) - antiderivative(curve, first, ta);
  }
  const auto width = [&](std::size_t k) { return points[k + 1].x - points[k].x; };
  double sum = antiderivative(curve, first, width(first)) - antiderivative(curve, first, ta);
  for (std::size_t k = first + 1; k < last; ++k) {
    sum = sum + (antiderivative(curve, k, width(k)) - antiderivative(curve, k, 0.0));
  }
  return sum + (antiderivative(curve, last, tb) - antiderivative(curve, last, 0.0));
}

// The first segment in [first, last) that leaves the range of double, as findNonFinite
// says.
std::optional<NonFinite> firstNonFinite(const CubicSpline& curve, std::span<const Point> points,
                                        int samplesPerSegment, std::size_t first,
                                        std::size_t last) {
  // A segment's samples are finite when clearOfOverflow says so; only a segment near that
  // edge is sampled in full. A clear segment's coefficients are finite too (a NaN or an
  // infinity among them makes its bound NaN or infinite), so it is passed at once.
  for (std::size_t s = first; s < last; ++s) {
    if (clearOfOverflow(curve, points, s, false)) {
      continue;
    }
    const auto k = static_cast<int>(s);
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
    SampleWalk walk(curve, points, samplesPerSegment);
    walk.skip(std::int64_t{k} * samplesPerSegment);
    for (int sample = 0; sample < samplesPerSegment; ++sample, walk.advance()) {
      const Point p = walk.current();
      if (!std::isfinite(p.x)) {
        return NonFinite{k, "a sample's x", p.x};
      }
      if (!std::isfinite(p.y)) {
        return NonFinite{k, "a sample's y", p.y};
      }
    }
  }
  return std::nullopt;
}

}  // namespace

bool clearOfOverflow(const CubicSpline& curve, std::span<const Point> points, std::size_t k,
                     bool derivatives) {
  constexpr double kSafe = 1e300;
  const double w = points[k + 1].x - points[k].x;
  const double a = std::abs(curve.a[k]);
  const double b = std::abs(curve.b[k]);
  const double c = std::abs(curve.c[k]);
  const double value = ((a * w) * w) * w + (b * w) * w + c * w + std::abs(curve.d[k]);
  if (!(value < kSafe && std::abs(points[k].x) + w < kSafe)) {
    return false;
  }
  return !derivatives ||
         (((a * 3) * w) * w + (b * 2) * w + c < kSafe && (a * 6) * w + b * 2 < kSafe);
}

double evaluateSlope(const CubicSpline& curve, std::span<const Point> points, double x) {
  return SegmentAt(curve, points, segmentOf(curve, points, x)).slope(x);
}

double evaluateSecondDerivative(const CubicSpline& curve, std::span<const Point> points, double x) {
  return SegmentAt(curve, points, segmentOf(curve, points, x)).secondDerivative(x);
}

double integrate(const CubicSpline& curve, std::span<const Point> points, double a, double b) {
  const double result = a <= b ? area(curve, points, a, b) : -area(curve, points, b, a);
  return result == 0.0 ? 0.0 : result;  // an area of zero is +0, whatever the direction
}

std::optional<NonFinite> findNonFinite(const CubicSpline& curve, std::span<const Point> points,
                                       int samplesPerSegment,
                                       const platform::Resources& resources) {
  // Each part of the segments is searched on its own thread; the first part's finding wins.
  constexpr std::size_t kSegmentsPerThread = std::size_t{1} << 16;
  const platform::Split split(static_cast<std::size_t>(curve.segmentCount()), kSegmentsPerThread,
                              resources);
  std::vector<std::optional<NonFinite>> found(split.parts);
  platform::parallelFor(
      resources, split, [&](std::size_t part, std::size_t first, std::size_t last) {
        found[part] = firstNonFinite(curve, points, samplesPerSegment, first, last);
      });
  for (const std::optional<NonFinite>& finding : found) {
    if (finding.has_value()) {
      return finding;
    }
  }
  return std::nullopt;
}

}  // namespace spline
