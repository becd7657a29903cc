#pragma once

// The library's answers to one question of each kind, as the bits of each double and the
// text of a picture, for the tests of the caller's floating-point modes: they compare the
// answers made in the caller's modes with the answers made in IEEE's defaults, the modes
// spline-report runs in. This code only calls the library and copies what it returns: it
// does no arithmetic, so it gives the same bytes however it is compiled (with -ffast-math
// in the consumer, tests/fast_math_consumer.cpp).

#include <bit>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "spline/curve.hpp"
#include "spline/method.hpp"
#include "spline/names.hpp"
#include "spline/smoothing.hpp"
#include "spline/svg.hpp"

namespace library_answers {

struct Answers {
  std::vector<std::uint64_t> bits;  // every double, in the order asked
  std::string picture;              // svgText of the curve of normal data
};

inline bool operator==(const Answers& a, const Answers& b) {
  return a.bits == b.bits && a.picture == b.picture;
}

// Subnormal y: flushed to zero, every answer is 0 or another.
inline const std::vector<double> kSubnormalX{0, 1, 2, 3, 4, 5};
inline const std::vector<double> kSubnormalY{1e-310, 3e-310, 2e-310, 5e-310, 4e-310, 1e-310};
// Normal y whose answers are rounded: another rounding mode changes last bits.
inline const std::vector<double> kNormalX{-3.5, -1, 0.25, 1.5, 4.75, 8};
inline const std::vector<double> kNormalY{2, 0.1, -1.3, 1.7, 2.2, 10};
inline const std::vector<double> kAt{0.5, 1.75, 2.5, 3.125, 4.9};

inline void add(Answers& out, double value) {
  out.bits.push_back(std::bit_cast<std::uint64_t>(value));
}

// Every kind of call on the curves of x, y by several methods and ends: construction,
// value, slope, second and third derivative, integral (within and beyond the points), the
// batch calls, solve, extrema and a smoothing fit.
inline void addCurveAnswers(Answers& out, std::span<const double> x, std::span<const double> y,
                            std::span<const double> at, double level) {
  std::vector<spline::Method> methods{spline::Method::spline(spline::Ends::straightLast()),
                                      spline::Method::spline(spline::Ends::natural()),
                                      spline::Method::spline(spline::Ends::notAKnot())};
  // and every other method of the library's table but hermite, which needs its slopes
  for (const std::string_view name : spline::methodNames()) {
    const spline::Method::Kind kind = spline::methodNamed(name).value();
    if (kind != spline::Method::Kind::spline && kind != spline::Method::Kind::hermite) {
      methods.push_back(spline::methodOf(kind, spline::Ends::straightLast(), {}));
    }
  }
  for (const spline::Method& method : methods) {
    const spline::Curve curve(x, y, method);
    for (std::size_t k = 0; k < curve.segmentCount(); ++k) {
      const spline::Segment s = curve.segment(k);
      add(out, s.a);
      add(out, s.b);
      add(out, s.c);
      add(out, s.d);
    }
    for (const double v : at) {
      add(out, curve.value(v));
      add(out, curve.slope(v));
      add(out, curve.secondDerivative(v));
      add(out, curve.thirdDerivative(v));
      add(out, curve.value(v, spline::Extrapolate::linear()));
    }
    add(out, curve.integral(at.front(), at.back()));
    add(out, curve.integral(x.front(), x.back()));
    std::vector<double> batch(at.size());
    curve.values(at, batch);
    for (const double v : batch) {
      add(out, v);
    }
    curve.slopes(at, batch);
    for (const double v : batch) {
      add(out, v);
    }
    curve.secondDerivatives(at, batch);
    for (const double v : batch) {
      add(out, v);
    }
    for (const spline::Root& root : curve.solve(level)) {
      add(out, root.x);
    }
    for (const spline::Extremum& turn : curve.extrema()) {
      add(out, turn.x);
      add(out, turn.y);
    }
  }
  std::vector<spline::Point> points;
  for (std::size_t i = 0; i < x.size(); ++i) {
    points.push_back({x[i], y[i]});
  }
  const spline::SmoothedCurve fit = spline::smooth(points, spline::Smoothing::lambda(0.5));
  add(out, fit.lambda);
  add(out, fit.degreesOfFreedom);
  add(out, fit.rss);
  for (const double v : at) {
    add(out, fit.curve.value(v));
  }
}

// The answers for the subnormal and the normal points, and the picture of the normal ones.
inline Answers allAnswers() {
  Answers out;
  addCurveAnswers(out, kSubnormalX, kSubnormalY, kAt, 2e-310);
  addCurveAnswers(out, kNormalX, kNormalY, kAt, 1.0);
  const spline::SmoothedCurve gcv = spline::smooth(
      std::vector<spline::Point>{{0, 1}, {1, 3.1}, {2, 1.9}, {3, 0.4}, {4, 1.2}, {5, 2.6}},
      spline::Smoothing::gcv());
  add(out, gcv.lambda);
  add(out, gcv.gcv);
  spline::SvgOptions options;
  options.at = {0.5, 3.3};
  options.extrema = true;
  out.picture = spline::svgText(spline::Curve(kNormalX, kNormalY), options);
  return out;
}

}  // namespace library_answers
