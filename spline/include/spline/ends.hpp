#pragma once

// The conditions that close the system for the second derivatives at the curve's two ends.

#include "spline/export.hpp"

namespace spline {

class Ends {
 public:
  enum class Kind {
    straightLast,  // second derivative zero at the first point and at the last two
    natural,       // second derivative zero at the first and the last point
    clamped,       // the first derivative given at the first and the last point
    notAKnot,      // third derivative continuous at points 1 and n - 2
    periodic,      // value, slope and second derivative of the two ends equal
  };

  // The default: the last segment is a straight line, and the slope jumps at point n - 2.
  static constexpr Ends straightLast() { return Ends(Kind::straightLast); }
  // Second derivative zero at the first and the last point.
  static constexpr Ends natural() { return Ends(Kind::natural); }
  // Slope startSlope at the first point and endSlope at the last.
  static constexpr Ends clamped(double startSlope, double endSlope) {
    return Ends(Kind::clamped, startSlope, endSlope);
  }
  // Third derivative continuous at points 1 and n - 2.
  static constexpr Ends notAKnot() { return Ends(Kind::notAKnot); }
  // The two ends joined: the first and last y must be equal.
  static constexpr Ends periodic() { return Ends(Kind::periodic); }

  // Which of the kinds above these ends are.
  [[nodiscard]] constexpr Kind kind() const { return kind_; }
  // The given slopes of a clamped curve; 0 for the other kinds.
  [[nodiscard]] constexpr double startSlope() const { return startSlope_; }
  [[nodiscard]] constexpr double endSlope() const { return endSlope_; }

 private:
  constexpr explicit Ends(Kind kind, double startSlope = 0.0, double endSlope = 0.0)
      : kind_(kind), startSlope_(startSlope), endSlope_(endSlope) {}

  Kind kind_;
  double startSlope_;
  double endSlope_;
};

// The fewest points a curve with these ends is made for: 4 for straightLast (an unknown
// in its system) and notAKnot (two conditions on distinct segments), 3 for natural, 2 for
// clamped, and 4 for periodic (with fewer, a point's two neighbours would be one point).
SPLINE_REPORT_API int minPointCount(const Ends& ends);

}  // namespace spline
