#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/resources.hpp"
#include "spline/cubic_spline.hpp"
#include "spline/point.hpp"

namespace spline {

// Samples per segment: its left end and a quarter, a half and three quarters of its width.
inline constexpr int kSamplesPerSegment = 4;

// The table entries that interpolate writes for a curve through pointCount points.
constexpr int tableEntriesFor(int pointCount) { return kSamplesPerSegment * (pointCount - 1) + 1; }

// The samples of a curve in order: for each segment k, its left end and N - 1 more at
// steps of width / N, then the last point; N (n - 1) + 1 samples in all. The offsets are a
// running sum, 0, step, step + step, ..., not s * step: that fixes their last bits. A walk
// is a small value: a copy goes on from where the original stood.
class SampleWalk {
 public:
  // The curve's coefficients must have been computed from the same points, of which there
  // are at least curve.pointCount; samplesPerSegment is at least 1.
  SampleWalk(const CubicSpline& curve, std::span<const Point> points, int samplesPerSegment);

  [[nodiscard]] bool done() const { return segment_ == lastSegment_ + 1 && sample_ > 0; }
  // The number of the current sample, from 0.
  [[nodiscard]] std::int64_t index() const;
  // The current sample; the walk must not be done.
  [[nodiscard]] Point current() const;
  void advance();
  // Advances count samples, whole segments at a time where it can.
  void skip(std::int64_t count);

 private:
  void startSegment();

  const CubicSpline* curve_;
  const Point* points_;
  int samplesPerSegment_;
  int lastSegment_;
  int segment_ = 0;
  int sample_ = 0;
  double step_ = 0.0;
  double t_ = 0.0;
};

// Evaluates every segment of the curve at its four sample offsets and writes the samples,
// then the last point, to table[0 .. tableEntriesFor(pointCount) - 1]. The spline's
// coefficients must have been computed from the same points. Throws std::invalid_argument
// when points holds fewer than spline.pointCount points, and std::length_error when the
// table is too short; either way before anything is written.
void interpolate(const CubicSpline& spline, std::span<const Point> points, std::span<Point> table);

// The curve's value at x, for x within [x[0], x[n - 1]]: in segment k when
// x[k] <= x < x[k + 1], the last point's x in the last segment, with t = x - x[k] and the
// terms summed as segmentValue does. At a point's x it is that point's y, exactly.
// Found by a binary search over the points.
double evaluate(const CubicSpline& curve, std::span<const Point> points, double x);

// The segment of x as evaluate chooses it: x[k] <= x < x[k + 1], the last point's x in the
// last segment (and anything left of x[0] in the first).
// (Inline, so that a loop over many x calls nothing.)
inline std::size_t segmentOf(const CubicSpline& curve, std::span<const Point> points, double x) {
  const auto n = static_cast<std::size_t>(curve.pointCount);
  const auto end = points.begin() + static_cast<std::ptrdiff_t>(n);
  const auto after =
      std::upper_bound(points.begin(), end, x, [](double v, const Point& p) { return v < p.x; });
  const auto k = static_cast<std::size_t>(after - points.begin());
  return std::min(k == 0 ? 0 : k - 1, n - 2);
}

// Segment k's ends and coefficients, as a loop over many x keeps them while its x stay in
// the segment, and its value, slope and second derivative at an x within [x[0], x[n - 1]]
// for which k is the segment segmentOf chooses: the bits of evaluate, evaluateSlope and
// evaluateSecondDerivative, which use it.
struct SegmentAt {
  SegmentAt(const CubicSpline& curve, std::span<const Point> points, std::size_t k)
      : left(points[k]),
        right(points[k + 1]),
        a(curve.a[k]),
        b(curve.b[k]),
        c(curve.c[k]),
        d(curve.d[k]) {}

  [[nodiscard]] double value(double x) const {
    // At a point's x, that point's y: the left end of the segment, or the last point, which
    // segmentOf puts at the right end of the last segment.
    if (left.x == x) {
      return left.y;
    }
    if (right.x == x) {
      return right.y;
    }
    return cubicValue(a, b, c, d, x - left.x);
  }
  // ((a * 3) * t + b * 2) * t + c, with t = x - x[k], in that order.
  [[nodiscard]] double slope(double x) const {
    const double t = x - left.x;
    return ((a * 3) * t + b * 2) * t + c;
  }
  // (a * 6) * t + b * 2.
  [[nodiscard]] double secondDerivative(double x) const {
    const double t = x - left.x;
    return (a * 6) * t + b * 2;
  }

  Point left;
  Point right;
  double a;
  double b;
  double c;
  double d;
};

// segmentOf for many x at once, without a binary search for each: the range [x[0], x[n - 1]]
// cut into n - 1 buckets of equal width, and for each the segment of the last point left of
// it. An x's bucket is a guess, floor((x - x[0]) * scale); from the guess's segment, a few
// steps along the points (each comparing x with a point's x exactly, as segmentOf does) find
// the segment, or the binary search does when they do not. So the segment is segmentOf's,
// whatever the rounding of the guess and however the points are spread; only the time
// depends on them. Made in O(n) time, with 4 bytes a segment.
class SegmentIndex {
 public:
  // For a curve and the points it was made from.
  SegmentIndex(const CubicSpline& curve, std::span<const Point> points);
  // segmentOf(curve, points, x), for any x.
  [[nodiscard]] std::size_t segmentOf(double x) const;

 private:
  [[nodiscard]] std::size_t bucketOf(double x) const;

  const CubicSpline* curve_;
  std::span<const Point> points_;
  std::size_t lastSegment_;
  double scale_ = 0.0;  // buckets per unit of x; 0 when the range's width is not finite
  std::vector<std::uint32_t> firstSegment_;
};

inline std::size_t SegmentIndex::bucketOf(double x) const {
  const double guess = (x - points_[0].x) * scale_;
  if (!(guess >= 0.0)) {  // left of the range, or NaN
    return 0;
  }
  const auto last = static_cast<double>(firstSegment_.size() - 1);
  return guess >= last ? firstSegment_.size() - 1 : static_cast<std::size_t>(guess);
}

inline std::size_t SegmentIndex::segmentOf(double x) const {
  // A few steps right from the guess, while x is at or beyond the next point, as segmentOf's
  // upper bound; a guess right of x (never, but for rounding) goes to the binary search.
  constexpr int kSteps = 8;
  std::size_t k = firstSegment_[bucketOf(x)];
  if (k > 0 && x < points_[k].x) {
    return spline::segmentOf(*curve_, points_, x);
  }
  for (int step = 0; k < lastSegment_ && points_[k + 1].x <= x; ++step, ++k) {
    if (step == kSteps) {
      return spline::segmentOf(*curve_, points_, x);
    }
  }
  return k;
}

// For x values in increasing order: the segment of x as segmentOf chooses it, searched
// forward from segment from, which is at most that segment.
std::size_t segmentFrom(const CubicSpline& curve, std::span<const Point> points, double x,
                        std::size_t from);

// The curve's slope and second derivative at x, for x within [x[0], x[n - 1]], with the
// segment k and t = x - x[k] chosen as evaluate chooses them (at an inner point's x, the
// segment to its right):
//   slope             ((a * 3) * t + b * 2) * t + c
//   second derivative (a * 6) * t + b * 2
// each operation in that order.
double evaluateSlope(const CubicSpline& curve, std::span<const Point> points, double x);
double evaluateSecondDerivative(const CubicSpline& curve, std::span<const Point> points, double x);

// The area under the curve from a to b, both within [x[0], x[n - 1]]. With
//   F_k(t) = ((((a * 0.25) * t + b / 3) * t + c * 0.5) * t + d) * t,
// the piece of segment k from offset t0 to t1 is F_k(t1) - F_k(t0). For a <= b the area is
// the sum of the pieces from the segment of a to the segment of b (chosen as evaluate
// chooses them), added from the left starting with the first: from a's offset to the
// segment's width, whole segments from 0 to their width, and from 0 to b's offset; a and b
// in one segment make one piece, from a's offset to b's. For a > b it is minus the area
// from b to a. An area of zero is +0 either way.
double integrate(const CubicSpline& curve, std::span<const Point> points, double a, double b);

// Where a curve leaves the range of double: a segment whose coefficients, or whose
// samples at samplesPerSegment steps, are not all finite: the first such segment, searched
// on the run's threads, with the same finding for every count.
struct NonFinite {
  int segment = 0;
  // "coefficient a" .. "coefficient d", "a sample's x" or "a sample's y"
  const char* quantity = "";
  double value = 0.0;
};
std::optional<NonFinite> findNonFinite(const CubicSpline& curve, std::span<const Point> points,
                                       int samplesPerSegment,
                                       const platform::Resources& resources = {});

}  // namespace spline
