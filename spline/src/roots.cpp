// Roots and extrema of a piecewise-cubic curve, each an exact double.
//
// Bisection on the doubles: between two doubles lo < hi where g(lo) and g(hi) have strictly
// opposite signs, halve the interval in the order of the doubles as integers (a double's bit
// pattern u maps to the ordered 64-bit key u ^ (u >> 63 ? 0x7fffffffffffffff : 0), compared
// as a signed integer; the middle key is lo + (hi - lo) / 2, computed without overflow, and
// maps back to a double), keeping the half whose ends still have opposite signs (a middle
// where g is exactly 0 is the answer), until lo and hi are neighbouring doubles (at most 64
// halvings); the answer is the one of the two where |g| is smaller, the left one if equal.
//
// Roots, for f - y computed as evaluate(curve, points, x) - y in that order, in increasing
// x, each x once:
//  - within each segment k, the places where the cubic turns split [x[k], x[k+1]] into
//    pieces on which it is monotone. The turning places are the sign changes of the
//    segment's own derivative polynomial dy_k(x) = ((a * 3) * t + b * 2) * t + c
//    (t = x - x[k]), found as for extrema below (split the quadratic at its vertex
//    t = -b / (a * 3), computed in that order, where a != 0 and the vertex lies strictly
//    inside, and bisect each part whose ends' dy_k have strictly opposite signs);
//  - on a piece whose two ends give f - y of strictly opposite signs, the root is found by
//    the bisection above; an end of a piece where f - y is exactly 0 is a root; a root at a
//    point shared by two segments is listed once;
//  - a segment whose a, b and c are all 0 and whose d equals y is listed by its two ends
//    with constantSegment = true (and no other root inside it; its ends not listed again);
//  - a segment whose a, b and c are all 0 and whose d is another y (a step's level) has
//    roots only at its ends: an end where f - y is exactly 0, and, where the ends' f - y
//    have strictly opposite signs (the step jumps across y at one end), the end whose f is
//    not the level d.
//  - A y the curve only touches without crossing is found only where f equals y exactly at
//    a turning place or end.
//
// Extrema, in increasing x, the ends of the range not listed: the turning places inside
// each segment (sign changes of dy_k found by the bisection, applied to dy_k on each
// monotone part of the quadratic as above; maximum when dy goes from + to -), plus every
// inner point j shared by two segments where the slope changes sign across it: left slope =
// segment j-1's dy at t = x[j] - x[j-1], right slope = c[j]; strictly opposite signs -> an
// extremum at x[j] (max if left > 0). y is evaluate(curve, points, x). A turning place
// exactly at a knot is listed once. Where dy_k is exactly 0 at a bisection middle, that x is
// the answer.
//
// (Of the ways to find a turning place at point j, the first in the order segment j - 1's
// own turning places, the change of slope at point j, segment j's own turning places is the
// one listed.)
//
// Each segment does a bounded amount of work (at most a few bisections of <= 64 steps), so
// both are O(n) for n points.

#include "spline/roots.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/parallel.hpp"
#include "spline/extrapolation.hpp"
#include "spline/interpolate.hpp"

namespace spline::detail {
namespace {

// The ordered key of a double: the keys compare as the doubles do (-0 just below +0).
std::int64_t keyOf(double v) {
  const auto u = std::bit_cast<std::uint64_t>(v);
  const std::uint64_t flip = (u >> 63U) != 0 ? 0x7fffffffffffffffULL : 0ULL;
  return std::bit_cast<std::int64_t>(u ^ flip);
}

double doubleOf(std::int64_t key) {
  const auto u = std::bit_cast<std::uint64_t>(key);
  const std::uint64_t flip = (u >> 63U) != 0 ? 0x7fffffffffffffffULL : 0ULL;
  return std::bit_cast<double>(u ^ flip);
}

// The most periods a search beyond periodic points covers.
constexpr double kMaxPeriods = 1e6;

bool oppositeSigns(double p, double q) { return (p < 0.0 && q > 0.0) || (p > 0.0 && q < 0.0); }

double magnitude(double v) { return v < 0.0 ? -v : v; }

// The bisection on the doubles of g between lo < hi, whose g values gLo and gHi have
// strictly opposite signs.
template <typename G>
double bisect(const G& g, double lo, double hi, double gLo, double gHi) {
  std::int64_t keyLo = keyOf(lo);
  std::int64_t keyHi = keyOf(hi);
  // hi - lo, as unsigned: exact, for the keys of doubles hi > lo differ by less than 2^64.
  const auto distance = [](std::int64_t from, std::int64_t to) {
    return std::bit_cast<std::uint64_t>(to) - std::bit_cast<std::uint64_t>(from);
  };
  while (distance(keyLo, keyHi) > 1U) {
    const auto keyMid = std::bit_cast<std::int64_t>(std::bit_cast<std::uint64_t>(keyLo) +
                                                    distance(keyLo, keyHi) / 2U);
    const double mid = doubleOf(keyMid);
    const double gMid = g(mid);
    if (gMid == 0.0) {
      return mid;
    }
    if ((gMid > 0.0) == (gLo > 0.0)) {
      keyLo = keyMid;
      gLo = gMid;
    } else {
      keyHi = keyMid;
      gHi = gMid;
    }
  }
  return magnitude(gLo) <= magnitude(gHi) ? doubleOf(keyLo) : doubleOf(keyHi);
}

// The places where segment k's own derivative polynomial changes sign, in increasing x,
// each with whether dy goes from + to - there.
struct SegmentTurns {
  std::array<double, 2> x{};
  std::array<bool, 2> maximum{};
  int count = 0;
};

double segmentSlope(const CubicSpline& curve, std::size_t k, double t) {
  return ((curve.a[k] * 3) * t + curve.b[k] * 2) * t + curve.c[k];
}

// The turning places of segment k's cubic, continued or not, on [x0, x1]; t = x - origin.
SegmentTurns turnsOn(const CubicSpline& curve, std::size_t k, double origin, double x0, double x1) {
  const auto dy = [&](double x) { return segmentSlope(curve, k, x - origin); };
  std::array<double, 3> ends{x0, x1, x1};
  int parts = 1;
  if (curve.a[k] != 0.0) {
    const double vertex = origin + -curve.b[k] / (curve.a[k] * 3);
    if (x0 < vertex && vertex < x1) {
      ends[1] = vertex;
      parts = 2;
    }
  }
  SegmentTurns turns;
  double left = dy(ends[0]);
  for (int p = 0; p < parts; ++p) {
    const auto i = static_cast<std::size_t>(p);
    const double right = dy(ends[i + 1]);
    if (oppositeSigns(left, right)) {
      const auto slot = static_cast<std::size_t>(turns.count++);
      turns.x[slot] = bisect(dy, ends[i], ends[i + 1], left, right);
      turns.maximum[slot] = left > 0.0;
    }
    left = right;
  }
  return turns;
}

SegmentTurns turnsOf(const CubicSpline& curve, std::span<const Point> points, std::size_t k) {
  return turnsOn(curve, k, points[k].x, points[k].x, points[k + 1].x);
}

// The roots of g on [x0, x1], split into monotone pieces at the turning places, each given
// to add in increasing x: an end of a piece where g is exactly 0, and the bisection of a
// piece whose ends' g have strictly opposite signs.
template <typename G, typename Add>
void rootsOnPieces(const G& g, double x0, double x1, const SegmentTurns& turns, const Add& add) {
  std::array<double, 4> ends{x0, x1, x1, x1};
  for (int i = 0; i < turns.count; ++i) {
    ends[static_cast<std::size_t>(i) + 1] = turns.x[static_cast<std::size_t>(i)];
  }
  ends[static_cast<std::size_t>(turns.count) + 1] = x1;
  double left = g(ends[0]);
  for (int p = 0; p <= turns.count; ++p) {
    const auto i = static_cast<std::size_t>(p);
    const double lo = ends[i];
    const double hi = ends[i + 1];
    const double right = g(hi);
    if (left == 0.0) {
      add(lo);
    }
    if (lo < hi && oppositeSigns(left, right)) {
      add(bisect(g, lo, hi, left, right));
    }
    if (right == 0.0) {
      add(hi);
    }
    left = right;
  }
}

}  // namespace

namespace {

// Segments per thread, at the least, when the search is split over cores.
constexpr std::size_t kSegmentsPerThread = std::size_t{1} << 16;

// The roots of segments [first, last), as findRoots lists them.
std::vector<Crossing> rootsIn(const CubicSpline& curve, std::span<const Point> points, double y,
                              std::size_t first, std::size_t last) {
  std::vector<Crossing> roots;
  const auto add = [&roots](double x) {
    if (roots.empty() || x > roots.back().x) {
      roots.push_back({x, false});
    }
  };
  const auto g = [&](double x) { return evaluate(curve, points, x) - y; };
  for (std::size_t k = first; k < last; ++k) {
    const double x0 = points[k].x;
    const double x1 = points[k + 1].x;
    if (curve.a[k] == 0.0 && curve.b[k] == 0.0 && curve.c[k] == 0.0 && curve.d[k] == y) {
      if (!roots.empty() && roots.back().x == x0) {
        roots.back().constantSegment = true;
      } else {
        roots.push_back({x0, true});
      }
      roots.push_back({x1, true});
      continue;
    }
    if (curve.a[k] == 0.0 && curve.b[k] == 0.0 && curve.c[k] == 0.0) {
      // A level piece at another y meets y only at an end: the jump of a step (--method
      // previous or next) across y is a root at the end whose own value is not the level.
      const double left = g(x0);
      const double right = g(x1);
      if (left == 0.0) {
        add(x0);
      }
      if (oppositeSigns(left, right)) {
        add(left == curve.d[k] - y ? x1 : x0);
      }
      if (right == 0.0) {
        add(x1);
      }
      continue;
    }
    rootsOnPieces(g, x0, x1, turnsOf(curve, points, k), add);
  }
  return roots;
}

// The parts' findings joined in order, each x once, as one pass over every segment lists
// them: a finding at the x of the one before is dropped, but marks it as a constant
// stretch's end when it is one.
template <typename Finding>
std::vector<Finding> joined(std::vector<std::vector<Finding>>& parts) {
  std::vector<Finding> all = std::move(parts.front());
  for (std::size_t p = 1; p < parts.size(); ++p) {
    for (const Finding& finding : parts[p]) {
      if (all.empty() || finding.x > all.back().x) {
        all.push_back(finding);
      } else if constexpr (std::is_same_v<Finding, Crossing>) {
        if (finding.x == all.back().x && finding.constantSegment) {
          all.back().constantSegment = true;
        }
      }
    }
  }
  return all;
}

}  // namespace

std::vector<Crossing> findRoots(const CubicSpline& curve, std::span<const Point> points, double y,
                                const platform::Resources& resources) {
  const platform::Split split(static_cast<std::size_t>(curve.segmentCount()), kSegmentsPerThread,
                              resources);
  std::vector<std::vector<Crossing>> parts(split.parts);
  platform::parallelFor(resources, split,
                        [&](std::size_t part, std::size_t first, std::size_t last) {
                          parts[part] = rootsIn(curve, points, y, first, last);
                        });
  return joined(parts);
}

std::vector<Crossing> findRootsBeyond(const CubicSpline& curve, std::span<const Point> points,
                                      double y, double lo, double hi, Extrapolate how) {
  std::vector<Crossing> roots;
  const auto add = [&roots](double x) {
    if (roots.empty() || x > roots.back().x) {
      roots.push_back({x, false});
    }
  };
  const auto n = static_cast<std::size_t>(curve.pointCount);
  const bool left = hi <= points[0].x;
  const std::size_t k = left ? 0 : n - 2;  // the end segment
  const double end = left ? points[0].y : points[n - 1].y;
  const auto stretch = [&] {
    roots.push_back({lo, true});
    roots.push_back({hi, true});
  };
  const auto g = [&](double x) { return valueWith(curve, points, x, how) - y; };
  switch (how.kind()) {
    case Extrapolate::Kind::refuse:
      break;
    case Extrapolate::Kind::constant:
      if (end == y) {
        stretch();
      }
      break;
    case Extrapolate::Kind::linear: {
      const double w = points[n - 1].x - points[n - 2].x;
      const double s = left ? curve.c[0] : segmentSlope(curve, k, w);
      if (s == 0.0) {
        if (end == y) {
          stretch();
        }
      } else {
        rootsOnPieces(g, lo, hi, SegmentTurns{}, add);
      }
      break;
    }
    case Extrapolate::Kind::cubic:
      if (curve.a[k] == 0.0 && curve.b[k] == 0.0 && curve.c[k] == 0.0 && curve.d[k] == y) {
        stretch();
      } else {
        rootsOnPieces(g, lo, hi, turnsOn(curve, k, points[k].x, lo, hi), add);
      }
      break;
    case Extrapolate::Kind::periodic: {
      // The roots within the points, moved by whole periods: r + q * P.
      const double period = points[n - 1].x - points[0].x;
      const double first = reducePeriodic(points, lo).q;
      const double last = reducePeriodic(points, hi).q;
      if (last - first > kMaxPeriods) {
        throw std::invalid_argument("the range holds more than " +
                                    std::to_string(static_cast<long>(kMaxPeriods)) +
                                    " periods of the curve");
      }
      const std::vector<Crossing> inside = findRoots(curve, points, y);
      for (double q = first; q <= last; q = q + 1) {
        for (const Crossing& root : inside) {
          const double x = root.x + q * period;
          if (x >= lo && x <= hi && (roots.empty() || x > roots.back().x)) {
            roots.push_back({x, root.constantSegment});
          }
        }
      }
      break;
    }
  }
  return roots;
}

namespace {

// The extrema of segments [first, last) (and of the points between them), as findExtrema
// lists them.
std::vector<Turn> extremaIn(const CubicSpline& curve, std::span<const Point> points,
                            std::size_t first, std::size_t last) {
  std::vector<Turn> turns;
  const auto segments = static_cast<std::size_t>(curve.segmentCount());
  const double start = points[0].x;
  const double end = points[segments].x;
  const auto add = [&](double x, bool maximum) {
    if (x == start || x == end) {
      return;
    }
    if (turns.empty() || x > turns.back().x) {
      turns.push_back({x, evaluate(curve, points, x), maximum});
    }
  };
  for (std::size_t k = first; k < last; ++k) {
    if (k > 0) {
      const double left = segmentSlope(curve, k - 1, points[k].x - points[k - 1].x);
      const double right = curve.c[k];
      if (oppositeSigns(left, right)) {
        add(points[k].x, left > 0.0);
      }
    }
    const SegmentTurns inside = turnsOf(curve, points, k);
    for (int i = 0; i < inside.count; ++i) {
      add(inside.x[static_cast<std::size_t>(i)], inside.maximum[static_cast<std::size_t>(i)]);
    }
  }
  return turns;
}

}  // namespace

std::vector<Turn> findExtrema(const CubicSpline& curve, std::span<const Point> points,
                              const platform::Resources& resources) {
  const auto segments = static_cast<std::size_t>(curve.segmentCount());
  if (segments == 0) {
    return {};
  }
  const platform::Split split(segments, kSegmentsPerThread, resources);
  std::vector<std::vector<Turn>> parts(split.parts);
  platform::parallelFor(resources, split,
                        [&](std::size_t part, std::size_t first, std::size_t last) {
                          parts[part] = extremaIn(curve, points, first, last);
                        });
  return joined(parts);
}

double evaluateThirdDerivative(const CubicSpline& curve, std::span<const Point> points, double x) {
  return curve.a[segmentOf(curve, points, x)] * 6;
}

}  // namespace spline::detail
