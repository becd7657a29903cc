#pragma once

// The curve at any finite x, with a rule for x beyond the points (spline/extrapolate.hpp).
// The curve has n >= 2 points, x[0] < ... < x[n - 1]; segment k is
// a t^3 + b t^2 + c t + d with t = x - x[k]. Within [x[0], x[n - 1]] each function is
// today's (evaluate, evaluateSlope, evaluateSecondDerivative, integrate), bit for bit. Beyond
// it, each operation below is rounded once, in the order written:
//
//   cubic, left (x < x[0]), t = x - x[0], segment 0; right (x > x[n - 1]),
//     t = x - x[n - 2], segment n - 2:
//       value ((a * t) * t) * t + (b * t) * t + c * t + d
//       slope ((a * 3) * t + b * 2) * t + c
//       d2y   (a * 6) * t + b * 2
//   linear, with u = x - x[0] (left) or u = x - x[n - 1] (right), the end's y and slope
//     s0 = c[0], sN = ((a * 3) * w + b * 2) * w + c of segment n - 2, w = x[n - 1] - x[n - 2]:
//       value y + s * u,   slope s,   d2y +0
//   constant: value y[0] (left) or y[n - 1] (right); slope +0, d2y +0
//   periodic, with P = x[n - 1] - x[0]: x is taken to x' in [x[0], x[n - 1]] and the value,
//     slope and d2y are today's at x' (see reducePeriodic).
//
// The rule must not be refuse for an x outside the range (the caller refuses it), and
// periodic only for a curve with periodic ends (the caller checks); x is finite.

#include <span>

#include "spline/cubic_spline.hpp"
#include "spline/extrapolate.hpp"
#include "spline/point.hpp"

namespace spline {

// A periodic curve's x, taken back into the range: x = x' + q P, as computed.
struct PeriodicReduction {
  double x = 0.0;  // x', within [x[0], x[n - 1]]
  double q = 0.0;  // the whole periods, an integer
};

// For x outside [x[0], x[n - 1]], with P = x[n - 1] - x[0]:
//   m  = fmod(x, P),  m0 = fmod(x[0], P)      exact (IEEE 754 remainder, no rounding)
//   u  = m - m0                               in (-2P, 2P)
//   u  = u + P while u < 0 (at most twice),  u = u - P while u >= P (at most twice)
//   x' = min(x[0] + u, x[n - 1])
//   q  = round(((x - x[0]) - u) / P)          round: to the nearest integer, halves away
//                                             from zero (exact, like fmod)
// u differs from the exact x - x[0] - qP (reduced into [0, P)) by at most three roundings
// (m - m0, an added P when -P/2 < u < 0; adding P to u <= -P/2 and subtracting it from
// u >= P are exact), each at most half an ulp of 2P; x' adds half an ulp of x[0] + u. When
// m - m0 and x[0] + u are exact (as for x[0] = 0 and x, P of few bits), x' is exact and
// x + P, when exact, reduces to the same x'. q is exact while |q| is well below 2^52.
PeriodicReduction reducePeriodic(std::span<const Point> points, double x);

double valueWith(const CubicSpline& curve, std::span<const Point> points, double x,
                 Extrapolate how);
double slopeWith(const CubicSpline& curve, std::span<const Point> points, double x,
                 Extrapolate how);
double secondDerivativeWith(const CubicSpline& curve, std::span<const Point> points, double x,
                            Extrapolate how);

// The area from a to b. Both within the range: integrate(a, b). Otherwise, for a <= b, the
// pieces of positive length among
//   left   [a, min(b, x[0])]         when a < x[0]
//   inside [max(a, x[0]), min(b, x[n - 1])]  when a < x[n - 1] and b > x[0]: integrate
//   right  [max(a, x[n - 1]), b]     when b > x[n - 1]
// added from the left, the first piece first. A piece beyond, from x1 to x2, is G(x2) - G(x1):
//   cubic    G = F_k(t) of integrate, with segment k and t as for the value
//   linear   G = ((s * 0.5) * u + y) * u, with y, s and u as for the value
//   constant G = y * u
//   periodic G(x) = q * A + integrate(x[0], x'), with x' and q of reducePeriodic and
//            A = integrate(x[0], x[n - 1]); G(x[0]) = 0 and G(x[n - 1]) = A exactly
// For a > b it is minus the area from b to a; an area of zero is +0.
double areaWith(const CubicSpline& curve, std::span<const Point> points, double a, double b,
                Extrapolate how);

}  // namespace spline
