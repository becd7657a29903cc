#pragma once

namespace spline {

// One sample point of the curve.
struct Point {
  double x = 0.0;
  double y = 0.0;
};

}  // namespace spline
