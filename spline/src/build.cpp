/*
 * Prepares points for a cubic spline, judges them and solves for the coefficients. Input it can't
 * take is refused by throwing InvalidPoints, which carries a message and the index at fault. Tied
 * x values are merged first, since the point checks demand x that strictly increases; the solve
 * comes last and relies on those checks. The solved curve is judged too, because finite points can
 * still give coefficients or values outside double. Nothing is shared between calls: results are
 * returned, and threads come from the resources passed in.
 */
#include "spline/build.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/number_format.hpp"
#include "platform/parallel.hpp"
#include "spline/curve.hpp"
#include "spline/kinds.hpp"
#include "spline/methods.hpp"

namespace spline::detail {
namespace {

using platform::exactText;

std::string pointName(std::size_t i) { return "point " + std::to_string(i); }

}  // namespace

// Judges one point's own numbers, x before y, so a point with both bad is reported for its x.
// Order against the neighbour is left to checkPoint and mergeTies, which differ on equal x.
void checkValues(std::span<const Point> points, std::size_t i) {
  const Point& p = points[i];
  if (!std::isfinite(p.x)) {
    throw InvalidPoints(pointName(i) + ": x is not a finite number: " + exactText(p.x), i);
  }
  if (!std::isfinite(p.y)) {
    throw InvalidPoints(pointName(i) + ": y is not a finite number: " + exactText(p.y), i);
  }
}

// The index thrown is the segment's left point: a fault in segment 3 names points 3 and 4 in the
// message and carries index 3.
void refuseNonFinite(const CubicSpline& curve, std::span<const Point> points, int samplesPerSegment,
                     const platform::Resources& resources) {
  if (const auto found = findNonFinite(curve, points, samplesPerSegment, resources)) {
    const auto k = static_cast<std::size_t>(found->segment);
    throw InvalidPoints("the curve leaves the range of double between x = " +
                            exactText(points[k].x) + " and x = " + exactText(points[k + 1].x) +
                            " (" + found->quantity + " is " + exactText(found->value) + ")",
                        k);
  }
}

namespace {

// Throws InvalidPoints naming point i unless its x and y are finite and its x exceeds the x
// of the point before it.
void checkPoint(std::span<const Point> points, std::size_t i) {
  checkValues(points, i);
  const Point& p = points[i];
  // Equal x is refused as well as smaller x. checkValues has already run, so p.x is finite here.
  if (i > 0 && !(p.x > points[i - 1].x)) {
    throw InvalidPoints(pointName(i) + ": x = " + exactText(p.x) + " is not greater than x = " +
                            exactText(points[i - 1].x) + " of " + pointName(i - 1),
                        i);
  }
}

// Whether checkPoint takes point i, without making its message.
bool pointTaken(std::span<const Point> points, std::size_t i) {
  const Point& p = points[i];
  return std::isfinite(p.x) && std::isfinite(p.y) && (i == 0 || p.x > points[i - 1].x);
}

// The checks that do not look at each point.
void checkCountAndMethod(std::span<const Point> points, const Method& method);

}  // namespace

void checkPoints(std::span<const Point> points, const Method& method) {
  // One pass of comparisons; the message is made (by checkPoint) for the first point refused.
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (!pointTaken(points, i)) {
      checkPoint(points, i);
    }
  }
  checkCountAndMethod(points, method);
}

void checkPoints(std::span<const Point> points, const Method& method,
                 const platform::Resources& resources) {
  // Each part finds its first point refused; the lowest of them is the one refused, by the
  // same check as on one thread.
  constexpr std::size_t kPointsPerThread = std::size_t{1} << 16;
  const platform::Split split(points.size(), kPointsPerThread, resources);
  // One slot a part, so threads write without a lock. points.size() is no valid index and stands
  // for "none refused".
  std::vector<std::size_t> refused(split.parts, points.size());
  platform::parallelFor(resources, split,
                        [&](std::size_t part, std::size_t first, std::size_t last) {
                          for (std::size_t i = first; i < last; ++i) {
                            if (!pointTaken(points, i)) {
                              refused[part] = i;
                              return;
                            }
                          }
                        });
  // The slots are read in part order after the threads are done, and checkPoint throws at the
  // first one filled, so later slots don't matter.
  for (const std::size_t i : refused) {
    if (i < points.size()) {
      checkPoint(points, i);
    }
  }
  checkCountAndMethod(points, method);
}

namespace {

void checkCountAndMethod(std::span<const Point> points, const Method& method) {
  // Both count refusals carry points.size() as their index, one past the last point, because no
  // single point is at fault.
  const auto fewest = static_cast<std::size_t>(minPointCount(method));
  if (points.size() < fewest) {
    throw InvalidPoints("needs at least " + std::to_string(fewest) + " points, found " +
                            std::to_string(points.size()),
                        points.size());
  }
  // solveCurve casts the count to int, so a larger one must be stopped here.
  if (points.size() > static_cast<std::size_t>(INT_MAX)) {
    throw InvalidPoints("too many points, " + std::to_string(points.size()), points.size());
  }
  if (method.kind() == Method::Kind::spline) {
    const EndsKind& kind = kindOf(method.ends());
    // A kind of ends with no extra demands on the points has a null check.
    if (kind.check != nullptr) {
      kind.check(points, method.ends());
    }
  }
  if (method.kind() == Method::Kind::hermite) {
    checkSlopes(points.size(), method.slopes());
  }
}

}  // namespace

// On a size mismatch the index is the first one lacking a partner: 5 points with 3 slopes give 3.
void checkSlopes(std::size_t pointCount, std::span<const double> slopes) {
  if (slopes.size() != pointCount) {
    throw InvalidPoints(
        std::to_string(pointCount) + " points but " + std::to_string(slopes.size()) + " slopes",
        std::min(pointCount, slopes.size()));
  }
  for (std::size_t i = 0; i < slopes.size(); ++i) {
    if (!std::isfinite(slopes[i])) {
      throw InvalidPoints(
          pointName(i) + ": the slope is not a finite number: " + exactText(slopes[i]), i);
    }
  }
}

// Turns each run of equal x into one point. Equal x passes but decreasing x is refused, which
// keeps ties adjacent. Empty weights count as 1 each, and empty slopes mean none are wanted; other
// slopes must match the points in number, which tiedPoints checks beforehand.
MergedPoints mergeTies(std::span<const Point> points, std::span<const double> weights,
                       std::span<const double> slopes, Ties ties) {
  if (!weights.empty() && weights.size() != points.size()) {
    throw InvalidPoints(std::to_string(points.size()) + " points but " +
                            std::to_string(weights.size()) + " weights",
                        std::min(points.size(), weights.size()));
  }
  const auto weight = [&](std::size_t i) { return weights.empty() ? 1.0 : weights[i]; };
  for (std::size_t i = 0; i < points.size(); ++i) {
    checkValues(points, i);
    const Point& p = points[i];
    if (!(weight(i) >= 0.0 && std::isfinite(weight(i)))) {
      throw InvalidPoints(pointName(i) + ": the weight " + exactText(weight(i)) +
                              " is not a finite number of at least 0",
                          i);
    }
    if (i > 0 && p.x < points[i - 1].x) {
      throw InvalidPoints(pointName(i) + ": x = " + exactText(p.x) + " is smaller than x = " +
                              exactText(points[i - 1].x) + " of " + pointName(i - 1),
                          i);
    }
  }
  const bool withSlopes = !slopes.empty();
  MergedPoints merged;
  // No increment here: each turn handles the run [i, end) and then jumps to end.
  for (std::size_t i = 0; i < points.size();) {
    std::size_t end = i + 1;
    while (end < points.size() && points[end].x == points[i].x) {
      ++end;
    }
    double sumW = 0.0;
    for (std::size_t k = i; k < end; ++k) {
      sumW = sumW + weight(k);
    }
    // Every value is finite, but a sum of them need not be: the run is refused rather than
    // merged into a point or weight that is not finite, named as the points were given.
    const auto refuseSum = [&](std::string_view what) {
      throw InvalidPoints("points " + std::to_string(i) + " to " + std::to_string(end - 1) +
                              ", of x = " + exactText(points[i].x) + ": the sum of their " +
                              std::string(what) + " is outside the range of double",
                          i);
    };
    // Finite weights can still overflow when added: 1e308 + 1e308 is infinite.
    if (!std::isfinite(sumW)) {
      refuseSum("weights");
    }
    // The point kept whole: a point of its own, or the run's first or last.
    const std::size_t kept = ties == Ties::first ? i : end - 1;
    // Under first or last, the kept point's y and slope go through unchanged, yet its weight below
    // is still the whole run's sum.
    if (end == i + 1 || ties != Ties::mean) {
      merged.points.push_back(points[kept]);
      if (withSlopes) {
        merged.slopes.push_back(slopes[kept]);
      }
    } else {
      double sumWY = 0.0;
      double sumWS = 0.0;
      for (std::size_t k = i; k < end; ++k) {
        sumWY = sumWY + weight(k) * points[k].y;
        if (withSlopes) {
          sumWS = sumWS + weight(k) * slopes[k];
        }
      }
      // A run whose weights are all 0 pulls nothing: its y is its first point's.
      const double y = sumW == 0.0 ? points[i].y : sumWY / sumW;
      if (!std::isfinite(y)) {
        refuseSum(weights.empty() ? "y" : "weighted y");
      }
      merged.points.push_back({points[i].x, y});
      if (withSlopes) {
        const double slope = sumWS / sumW;
        if (!std::isfinite(slope)) {
          refuseSum("slopes");
        }
        merged.slopes.push_back(slope);
      }
    }
    merged.weights.push_back(end == i + 1 ? weight(i) : sumW);
    // Counts the points that vanished: a run of 3 adds 2, a lone point 0.
    merged.merged += end - i - 1;
    // For y of 2 and 6 with weights 1 and 3, the mean is 20 / 4 = 5 and the scatter grows by 1 * 9
    // + 3 * 1 = 12.
    if (end > i + 1 && ties == Ties::mean) {
      // The weighted scatter of the run about its mean, sum of w * (y - mean)^2.
      const double mean = merged.points.back().y;
      for (std::size_t k = i; k < end; ++k) {
        const double apart = points[k].y - mean;
        merged.scatter = merged.scatter + weight(k) * (apart * apart);
      }
    }
    // These totals are over the points as given, not as merged, and a point of weight 0 is no
    // observation.
    for (std::size_t k = i; k < end; ++k) {
      merged.weightSum = merged.weightSum + weight(k);
      if (weight(k) > 0.0) {
        merged.observations = merged.observations + 1;
      }
    }
    i = end;
  }
  return merged;
}

// With Ties::refuse the points are copied untouched, leaving equal x for checkPoints to refuse.
TiedPoints tiedPoints(std::span<const Point> points, const Method& method, Ties ties) {
  if (ties == Ties::refuse) {
    return {{points.begin(), points.end()}, method};
  }
  const bool hermite = method.kind() == Method::Kind::hermite;
  // mergeTies indexes the slopes by point without comparing sizes, so they are checked first.
  if (hermite) {
    checkSlopes(points.size(), method.slopes());
  }
  MergedPoints merged = mergeTies(points, {}, method.slopes(), ties);
  // A hermite method holds one slope a point, so it is rebuilt from the merged slopes to match the
  // shorter list.
  return {std::move(merged.points), hermite ? Method::hermite(merged.slopes) : method,
          merged.merged};
}

// Expects points that checkPoints has accepted.
std::unique_ptr<CubicSpline> solveCurve(std::span<const Point> points, const Method& method,
                                        Solver solver, int samplesPerSegment,
                                        const platform::Resources& resources) {
  auto curve = std::make_unique<CubicSpline>(static_cast<int>(points.size()));
  if (method.kind() == Method::Kind::spline) {
    computeWithKind(*curve, points, method.ends(), solver, resources);
  } else {
    computeHermite(*curve, points, method, resources);
  }
  refuseNonFinite(*curve, points, samplesPerSegment, resources);
  return curve;
}

// Both ends belong to the range, and NaN is outside it. The points must not be empty, as front and
// back are read.
bool inRange(double x, std::span<const Point> points) {
  return x >= points.front().x && x <= points.back().x;
}

std::string outsideRangeReason(double x, std::span<const Point> points, std::string_view name,
                               std::string (*text)(double)) {
  return std::string(name) + " = " + text(x) + " is outside the points' range [" +
         text(points.front().x) + ", " + text(points.back().x) + "]";
}

}  // namespace spline::detail
