#pragma once

// How a curve takes its shape from the points: the interpolating cubic spline, with its
// conditions at the ends, or one of the local Hermite methods, which set the slope at each
// point from the few points around it (or take the slopes given) and keep the data's shape.
//
// With h[k] = x[k + 1] - x[k], the secant d[k] = (y[k + 1] - y[k]) / h[k] and the slopes
// m[k], every Hermite method's segment k is
//
//   t = ((m[k] + m[k + 1]) - d[k] * 2) / h[k],   a = t / h[k],
//   b = (d[k] - m[k]) / h[k] - t,   c = m[k],   d = y[k]
//
// each operation in the order written. The slope rules are in docs/formulas.md. The broken
// line and the steps are not of that form: their pieces are written as they are (a straight
// line or a constant a segment, spline/src/methods/linear.cpp, previous.cpp, next.cpp and
// nearest.cpp, whose knots are not the points).

#include <span>
#include <vector>

#include "spline/ends.hpp"
#include "spline/export.hpp"

namespace spline {

class Method {
 public:
  enum class Kind {
    spline,    // the C^2 interpolating cubic spline, with Ends
    pchip,     // monotone piecewise cubic Hermite (Fritsch and Butland, three-point ends)
    akima,     // Akima's 1970 slopes
    makima,    // Akima's slopes, modified not to overshoot on flat stretches
    steffen,   // Steffen's 1990 monotone slopes
    hermite,   // the slopes given, one per point
    linear,    // the broken line through the points, numpy's interp
    previous,  // each point's y up to the next point, scipy's interp1d kind="previous"
    next,      // each point's y from the point before, scipy's interp1d kind="next"
    nearest,   // the y of the nearest point, scipy's interp1d kind="nearest"
  };

  // The spline with these ends: today's curve, and the default.
  static Method spline(Ends ends = Ends::straightLast()) { return Method(Kind::spline, ends); }
  static Method pchip() { return Method(Kind::pchip); }
  static Method akima() { return Method(Kind::akima); }
  static Method makima() { return Method(Kind::makima); }
  static Method steffen() { return Method(Kind::steffen); }
  // The straight line between each two points: a slope on each side of a point.
  static Method linear() { return Method(Kind::linear); }
  // The steps: a point's y up to the next point, or from the point before; the value jumps
  // at each point.
  static Method previous() { return Method(Kind::previous); }
  static Method next() { return Method(Kind::next); }
  // The step to the nearest point's y: the value jumps halfway between two points.
  static Method nearest() { return Method(Kind::nearest); }
  // The slope at each point, as given: slopes[i] belongs to point i. The slopes are copied.
  static Method hermite(std::span<const double> slopes) {
    Method method(Kind::hermite);
    method.slopes_.assign(slopes.begin(), slopes.end());
    return method;
  }

  [[nodiscard]] Kind kind() const { return kind_; }
  // The ends of a spline; straightLast() for the other kinds, which have no ends to choose.
  [[nodiscard]] const Ends& ends() const { return ends_; }
  // The slopes of hermite; empty for the other kinds.
  [[nodiscard]] std::span<const double> slopes() const { return slopes_; }

 private:
  explicit Method(Kind kind, Ends ends = Ends::straightLast()) : kind_(kind), ends_(ends) {}

  Kind kind_;
  Ends ends_;
  std::vector<double> slopes_;
};

// The fewest points a curve of this method is made for: minPointCount(ends) for a spline,
// 2 for every other kind.
SPLINE_REPORT_API int minPointCount(const Method& method);

}  // namespace spline
