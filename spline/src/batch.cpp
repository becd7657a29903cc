#include "spline/batch.hpp"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/floating_point.hpp"
#include "platform/parallel.hpp"
#include "platform/resources.hpp"
#include "spline/batches.hpp"
#include "spline/build.hpp"
#include "spline/cubic_spline.hpp"
#include "spline/extrapolation.hpp"
#include "spline/interpolate.hpp"
#include "spline/methods.hpp"
#include "spline/smoothing_fit.hpp"

namespace spline {

InvalidSeries::~InvalidSeries() = default;

namespace detail {
namespace {

// The fewest points a thread is given: below them, starting it costs more than it brings.
constexpr std::size_t kFewestPointsPerThread = 4096;

// The split of count series of about pointsPerSeries points each over the run's threads.
platform::Split seriesSplit(std::size_t count, std::size_t pointsPerSeries,
                            const platform::Resources& resources) {
  const std::size_t perThread = kFewestPointsPerThread / std::max<std::size_t>(pointsPerSeries, 1);
  return {count, std::max<std::size_t>(perThread, 1), resources};
}

// The y (or slopes, or weights) of series s of count, n values each, laid out as layout says.
void gather(std::span<const double> all, Layout layout, std::size_t count, std::size_t s,
            std::span<double> into) {
  const std::size_t n = into.size();
  for (std::size_t i = 0; i < n; ++i) {
    into[i] = layout == Layout::bySeries ? all[s * n + i] : all[i * count + s];
  }
}

// The curve through points by method as Curve's constructor makes it, step by step, on the
// calling thread; throws the core's InvalidPoints.
Curve curveOf(std::vector<Point> points, Method method, Ties ties) {
  // Without ties the points are the curve's as they are, moved rather than copied.
  TiedPoints tied = ties == Ties::refuse ? TiedPoints{std::move(points), std::move(method)}
                                         : tiedPoints(points, method, ties);
  checkPoints(tied.points, tied.method);
  std::vector<Point> knots = knotsOf(std::move(tied.points), tied.method);
  std::unique_ptr<CubicSpline> coefficients = solveCurve(knots, tied.method, Solver::tridiagonal,
                                                         kSamplesPerSegment, platform::Resources());
  return Batches::made(std::move(knots), std::move(coefficients), std::move(tied.method));
}

// Whether two sets of points have the same x, to the bit.
bool sameX(std::span<const Point> one, std::span<const Point> other) {
  if (one.size() != other.size()) {
    return false;
  }
  for (std::size_t i = 0; i < one.size(); ++i) {
    if (std::bit_cast<std::uint64_t>(one[i].x) != std::bit_cast<std::uint64_t>(other[i].x)) {
      return false;
    }
  }
  return true;
}

// Whether two sets of points have as many points and the same first and last x, to the bit:
// then an x that the one's range refuses the other's refuses alike.
bool sameRange(std::span<const Point> one, std::span<const Point> other) {
  return one.size() == other.size() && !one.empty() &&
         std::bit_cast<std::uint64_t>(one.front().x) ==
             std::bit_cast<std::uint64_t>(other.front().x) &&
         std::bit_cast<std::uint64_t>(one.back().x) == std::bit_cast<std::uint64_t>(other.back().x);
}

// What evaluateMany computes at x in a segment (the single calls' SegmentAt) and beyond the
// points (their rule's formulas). (Templates, so that the loops below call nothing for x
// within the points.)
template <Quantity what>
double inSegment(const SegmentAt& segment, double at) {
  if constexpr (what == Quantity::value) {
    return segment.value(at);
  } else if constexpr (what == Quantity::slope) {
    return segment.slope(at);
  } else {
    return segment.secondDerivative(at);
  }
}

template <Quantity what>
double beyondPoints(const CubicSpline& curve, std::span<const Point> points, double at,
                    Extrapolate how) {
  if constexpr (what == Quantity::value) {
    return valueWith(curve, points, at, how);
  } else if constexpr (what == Quantity::slope) {
    return slopeWith(curve, points, at, how);
  } else {
    return secondDerivativeWith(curve, points, at, how);
  }
}

// evaluateMany's answers for checked curves, the first with points: each x's segment found
// once, from the first curve's points, and every curve whose points have the same x (most
// often all of them) evaluated there by the single calls' formulas, the x beyond the points
// by its rule; the bits of each curve's own call, as segmentOf finds the same segment for the
// same bits of x. Another curve is evaluated by its own call. coefficients[s] is curve s's.
template <Quantity what>
void evaluateShared(std::span<const Curve> curves, std::span<const CubicSpline* const> coefficients,
                    std::span<const double> x, std::span<double> out, Extrapolate how,
                    Layout layout, const platform::Resources& resources) {
  constexpr std::size_t kBeyond = std::numeric_limits<std::size_t>::max();
  const std::size_t count = curves.size();
  const std::size_t nx = x.size();
  const std::span<const Point> knots = curves[0].points();
  const double first = knots.front().x;
  const double last = knots.back().x;
  std::vector<std::size_t> segments(nx, kBeyond);
  {
    const SegmentIndex index(*coefficients[0], knots);
    for (std::size_t i = 0; i < nx; ++i) {
      if (first <= x[i] && x[i] <= last) {
        segments[i] = index.segmentOf(x[i]);
      }
    }
  }
  const auto answer = [&](std::size_t s, std::size_t i) {
    const std::span<const Point> points = curves[s].points();
    return segments[i] == kBeyond
               ? beyondPoints<what>(*coefficients[s], points, x[i], how)
               : inSegment<what>(SegmentAt(*coefficients[s], points, segments[i]), x[i]);
  };
  const auto own = [&](std::size_t s, std::span<double> into) {
    if constexpr (what == Quantity::value) {
      curves[s].values(x, into, how);
    } else if constexpr (what == Quantity::slope) {
      curves[s].slopes(x, into, how);
    } else {
      curves[s].secondDerivatives(x, into, how);
    }
  };
  const auto at = [&](std::size_t s, std::size_t i) -> double& {
    return layout == Layout::bySeries ? out[s * nx + i] : out[i * count + s];
  };
  platform::parallelFor(resources, seriesSplit(count, nx, resources),
                        [&](std::size_t, std::size_t begin, std::size_t end) {
                          const platform::IeeeModes modes;
                          std::vector<double> scratch;
                          // A block of series at a time, the x of each compared with the first's
                          // (which brings its points into the cache for the answers), then, in
                          // byPoint's layout, each row of the block written whole while the block's
                          // coefficients stay in the cache.
                          constexpr std::size_t kBlock = 64;
                          std::vector<char> shares(kBlock);
                          for (std::size_t from = begin; from < end; from += kBlock) {
                            const std::size_t to = std::min(end, from + kBlock);
                            for (std::size_t s = from; s < to; ++s) {
                              shares[s - from] = sameX(curves[s].points(), knots) ? 1 : 0;
                              if (shares[s - from] == 0) {
                                scratch.resize(nx);
                                own(s, scratch);
                                for (std::size_t i = 0; i < nx; ++i) {
                                  at(s, i) = scratch[i];
                                }
                              }
                            }
                            if (layout == Layout::bySeries) {
                              for (std::size_t s = from; s < to; ++s) {
                                for (std::size_t i = 0; shares[s - from] != 0 && i < nx; ++i) {
                                  out[s * nx + i] = answer(s, i);
                                }
                              }
                              continue;
                            }
                            for (std::size_t i = 0; i < nx; ++i) {
                              for (std::size_t s = from; s < to; ++s) {
                                if (shares[s - from] != 0) {
                                  out[i * count + s] = answer(s, i);
                                }
                              }
                            }
                          }
                        });
}

InvalidSeries seriesRefusal(const char* who, std::size_t s, const InvalidPoints& refusal) {
  return {std::string(who) + ": series " + std::to_string(s) + ": " + refusal.what(),
          refusal.index(), s};
}

// Runs make(s) for every series s, in parts on the run's threads, each part in IEEE's modes
// and in the order of its series; the lowest series' refusal is thrown.
template <typename Result, typename Make>
std::vector<Result> eachSeries(std::size_t count, std::size_t pointsPerSeries,
                               const platform::Resources& resources, Make make) {
  std::vector<std::optional<Result>> made(count);
  platform::parallelFor(resources, seriesSplit(count, pointsPerSeries, resources),
                        [&](std::size_t, std::size_t begin, std::size_t end) {
                          const platform::IeeeModes modes;
                          for (std::size_t s = begin; s < end; ++s) {
                            made[s].emplace(make(s));
                          }
                        });
  std::vector<Result> results;
  results.reserve(count);
  for (std::optional<Result>& result : made) {
    results.push_back(std::move(*result));
  }
  return results;
}

// The number of series of ys over x, refused unless whole.
std::size_t seriesCount(std::span<const double> x, std::span<const double> ys, const char* who) {
  if (x.empty()) {
    throw std::invalid_argument(std::string(who) + ": x is empty");
  }
  if (ys.size() % x.size() != 0) {
    throw std::invalid_argument(std::string(who) + ": " + std::to_string(ys.size()) +
                                " y values are not a whole number of series of " +
                                std::to_string(x.size()));
  }
  return ys.size() / x.size();
}

}  // namespace

Curve Batches::made(std::vector<Point> points, std::unique_ptr<CubicSpline> coefficients,
                    Method method) {
  return {std::move(points), std::move(coefficients), std::move(method), false};
}

std::vector<Curve> Batches::build(std::span<const double> x, std::span<const double> ys,
                                  const Method& method, Ties ties, Layout layout,
                                  const platform::Resources& resources, const char* who) {
  const std::size_t count = seriesCount(x, ys, who);
  const std::size_t n = x.size();
  const bool hermite = method.kind() == Method::Kind::hermite;
  const std::span<const double> slopes = method.slopes();
  if (hermite && slopes.size() != n && slopes.size() != ys.size()) {
    throw std::invalid_argument(std::string(who) + ": " + std::to_string(slopes.size()) +
                                " slopes are neither one a point (" + std::to_string(n) +
                                ") nor one a point of every series (" + std::to_string(ys.size()) +
                                ")");
  }
  const bool ownSlopes = hermite && slopes.size() != n;
  return eachSeries<Curve>(count, n, resources, [&](std::size_t s) {
    std::vector<Point> points(n);
    for (std::size_t i = 0; i < n; ++i) {
      points[i] = {x[i], layout == Layout::bySeries ? ys[s * n + i] : ys[i * count + s]};
    }
    std::vector<double> own(ownSlopes ? n : 0);
    if (ownSlopes) {
      gather(slopes, layout, count, s, own);
    }
    try {
      return curveOf(std::move(points), ownSlopes ? Method::hermite(own) : method, ties);
    } catch (const InvalidPoints& refusal) {
      throw seriesRefusal(who, s, refusal);
    }
  });
}

std::vector<Curve> Batches::build(std::span<const std::span<const double>> xs,
                                  std::span<const std::span<const double>> ys, const Method& method,
                                  Ties ties, const platform::Resources& resources,
                                  const char* who) {
  if (xs.size() != ys.size()) {
    throw std::invalid_argument(std::string(who) + ": " + std::to_string(xs.size()) +
                                " series of x but " + std::to_string(ys.size()) + " of y");
  }
  const std::size_t count = xs.size();
  // Where each series' slopes begin, for hermite.
  std::vector<std::size_t> first(count + 1, 0);
  for (std::size_t s = 0; s < count; ++s) {
    first[s + 1] = first[s] + xs[s].size();
  }
  const bool hermite = method.kind() == Method::Kind::hermite;
  if (hermite && method.slopes().size() != first[count]) {
    throw std::invalid_argument(std::string(who) + ": " + std::to_string(method.slopes().size()) +
                                " slopes but " + std::to_string(first[count]) +
                                " points in all the series");
  }
  const std::size_t average = count == 0 ? 0 : first[count] / count;
  return eachSeries<Curve>(count, average, resources, [&](std::size_t s) {
    try {
      if (xs[s].size() != ys[s].size()) {
        throw InvalidPoints(std::to_string(xs[s].size()) + " x values but " +
                                std::to_string(ys[s].size()) + " y values",
                            std::min(xs[s].size(), ys[s].size()));
      }
      std::vector<Point> points(xs[s].size());
      for (std::size_t i = 0; i < points.size(); ++i) {
        points[i] = {xs[s][i], ys[s][i]};
      }
      return curveOf(
          std::move(points),
          hermite ? Method::hermite(method.slopes().subspan(first[s], xs[s].size())) : method,
          ties);
    } catch (const InvalidPoints& refusal) {
      throw seriesRefusal(who, s, refusal);
    }
  });
}

std::vector<SmoothedCurve> Batches::smooth(std::span<const double> x, std::span<const double> ys,
                                           std::span<const double> weights, const Smoothing& how,
                                           Layout layout, const platform::Resources& resources,
                                           const char* who) {
  const std::size_t count = seriesCount(x, ys, who);
  const std::size_t n = x.size();
  if (!weights.empty() && weights.size() != n && weights.size() != ys.size()) {
    throw std::invalid_argument(std::string(who) + ": " + std::to_string(weights.size()) +
                                " weights are neither one a point (" + std::to_string(n) +
                                ") nor one a point of every series (" + std::to_string(ys.size()) +
                                ")");
  }
  const bool ownWeights = weights.size() == ys.size() && weights.size() != n;
  return eachSeries<SmoothedCurve>(count, n, resources, [&](std::size_t s) {
    std::vector<double> y(n);
    gather(ys, layout, count, s, y);
    std::vector<Point> points(n);
    for (std::size_t i = 0; i < n; ++i) {
      points[i] = {x[i], y[i]};
    }
    std::vector<double> w;
    if (ownWeights) {
      w.resize(n);
      gather(weights, layout, count, s, w);
    }
    // As spline::smooth fits it (spline/src/smooth.cpp), on the calling thread.
    try {
      const std::span<const double> own = ownWeights ? std::span<const double>(w) : weights;
      const MergedPoints merged = mergeTies(points, own, {}, Ties::mean);
      SmoothingFit fit =
          fitSmoothing(merged, points, own, how, kSamplesPerSegment, platform::Resources());
      return smoothedCurve(
          Curve(std::move(fit.fitted), std::move(fit.curve), Method::spline(Ends::natural()), true),
          fit, merged.merged);
    } catch (const InvalidPoints& refusal) {
      throw seriesRefusal(who, s, refusal);
    } catch (const std::invalid_argument& refusal) {
      throw std::invalid_argument(std::string(who) + ": series " + std::to_string(s) + ": " +
                                  refusal.what());
    }
  });
}

void Batches::evaluate(std::span<const Curve> curves, std::span<const double> x,
                       std::span<double> out, Quantity what, Extrapolate how, Layout layout,
                       const platform::Resources& resources, const char* who) {
  const std::size_t count = curves.size();
  const std::size_t nx = x.size();
  if ((count != 0 && nx > std::numeric_limits<std::size_t>::max() / count) ||
      out.size() != count * nx) {
    throw std::invalid_argument(std::string(who) + ": " + std::to_string(count) + " curves at " +
                                std::to_string(nx) + " x but room for " +
                                std::to_string(out.size()) + " results");
  }
  const char* call = what == Quantity::value   ? "values"
                     : what == Quantity::slope ? "slopes"
                                               : "secondDerivatives";
  if (count > 1 && nx > 0 && !curves[0].points().empty()) {
    // The x are checked on the first curve, and on each other curve whose range is not the
    // first's; for the periodic rule, each curve's method against it. Then no curve refuses.
    curves[0].checkBatch(x, x, std::string(who) + " (" + call + "): curve 0: ", how);
    const std::span<const Point> knots = curves[0].points();
    platform::parallelFor(resources, seriesSplit(count, 1, resources),
                          [&](std::size_t, std::size_t begin, std::size_t end) {
                            for (std::size_t s = std::max<std::size_t>(begin, 1); s < end; ++s) {
                              const bool same = sameRange(curves[s].points(), knots);
                              if (!same || how.kind() == Extrapolate::Kind::periodic) {
                                const std::string named = std::string(who) + " (" + call +
                                                          "): curve " + std::to_string(s) + ": ";
                                curves[s].checkBatch(same ? std::span<const double>() : x,
                                                     same ? std::span<const double>() : x, named,
                                                     how);
                              }
                            }
                          });
    std::vector<const CubicSpline*> coefficients(count);
    for (std::size_t s = 0; s < count; ++s) {
      coefficients[s] = curves[s].coefficients_.get();
    }
    switch (what) {
      case Quantity::value:
        evaluateShared<Quantity::value>(curves, coefficients, x, out, how, layout, resources);
        return;
      case Quantity::slope:
        evaluateShared<Quantity::slope>(curves, coefficients, x, out, how, layout, resources);
        return;
      case Quantity::secondDerivative:
        evaluateShared<Quantity::secondDerivative>(curves, coefficients, x, out, how, layout,
                                                   resources);
        return;
    }
    return;
  }
  const platform::Split split = seriesSplit(count, nx, resources);
  // Every curve checked before anything is written.
  platform::parallelFor(resources, split, [&](std::size_t, std::size_t begin, std::size_t end) {
    for (std::size_t s = begin; s < end; ++s) {
      curves[s].checkBatch(
          x, x, std::string(who) + " (" + call + "): curve " + std::to_string(s) + ": ", how);
    }
  });
  platform::parallelFor(resources, split, [&](std::size_t, std::size_t begin, std::size_t end) {
    std::vector<double> scratch(layout == Layout::byPoint ? nx : 0);
    for (std::size_t s = begin; s < end; ++s) {
      const std::span<double> into =
          layout == Layout::bySeries ? out.subspan(s * nx, nx) : std::span<double>(scratch);
      switch (what) {
        case Quantity::value:
          curves[s].values(x, into, how);
          break;
        case Quantity::slope:
          curves[s].slopes(x, into, how);
          break;
        case Quantity::secondDerivative:
          curves[s].secondDerivatives(x, into, how);
          break;
      }
      if (layout == Layout::byPoint) {
        for (std::size_t i = 0; i < nx; ++i) {
          out[i * count + s] = scratch[i];
        }
      }
    }
  });
}

}  // namespace detail

namespace {

// The threads of a batch call: a pool of its own for more than one.
platform::Resources batchThreads(const Batch& batch, const char* who) {
  if (batch.threads < 0) {
    throw std::invalid_argument(std::string(who) + ": threads = " + std::to_string(batch.threads) +
                                " is below 0");
  }
  const int threads = batch.threads == 0 ? platform::availableThreads() : batch.threads;
  return threads == 1 ? platform::Resources() : platform::Resources(threads);
}

}  // namespace

std::vector<Curve> buildMany(std::span<const double> x, std::span<const double> ys,
                             const Method& method, Ties ties, Batch batch) {
  constexpr const char* kWho = "spline::buildMany";
  return detail::Batches::build(x, ys, method, ties, batch.layout, batchThreads(batch, kWho), kWho);
}

std::vector<Curve> buildMany(std::span<const std::span<const double>> xs,
                             std::span<const std::span<const double>> ys, const Method& method,
                             Ties ties, Batch batch) {
  constexpr const char* kWho = "spline::buildMany";
  return detail::Batches::build(xs, ys, method, ties, batchThreads(batch, kWho), kWho);
}

std::vector<SmoothedCurve> smoothMany(std::span<const double> x, std::span<const double> ys,
                                      std::span<const double> weights, Smoothing how, Batch batch) {
  constexpr const char* kWho = "spline::smoothMany";
  return detail::Batches::smooth(x, ys, weights, how, batch.layout, batchThreads(batch, kWho),
                                 kWho);
}

void evaluateMany(std::span<const Curve> curves, std::span<const double> x, std::span<double> out,
                  Quantity what, Extrapolate how, Batch batch) {
  constexpr const char* kWho = "spline::evaluateMany";
  detail::Batches::evaluate(curves, x, out, what, how, batch.layout, batchThreads(batch, kWho),
                            kWho);
}

std::vector<double> evaluateMany(std::span<const Curve> curves, std::span<const double> x,
                                 Quantity what, Extrapolate how, Batch batch) {
  std::vector<double> out(curves.size() * x.size());
  evaluateMany(curves, x, out, what, how, batch);
  return out;
}

}  // namespace spline
