#pragma once

namespace spline {

// One sample point of the curve.
struct Point {
  double x = 0.0;
  double y = 0.0;
};

// The number of points of the program's built-in table.
inline constexpr int kPointCount = 6;

}  // namespace spline
