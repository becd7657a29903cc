#pragma once

// A piecewise-cubic interpolating curve. Segment k runs from point k to point k + 1 and,
// with t = x - x[k], is
//
//     y = a[k] t^3 + b[k] t^2 + c[k] t + d[k]        ("y=an*(x-xn)^3+bn*(x-xn)^2+cn*(x-xn)+dn")
//
// With the default ends (Ends::straightLast()), the second derivative is zero at the first
// point and at the last two points, so the inner conditions give a linear system of n - 3
// unknowns for n points, and the last segment is a straight line. Value and second
// derivative agree on both sides of every inner point; the slope agrees at points
// 1 .. n - 3 and jumps at point n - 2, where no condition joins the last two segments.
// The other kinds of ends (spline/ends.hpp) join every inner point with equal value, slope
// and second derivative, and close the system with their own two conditions.

#include <cstddef>
#include <memory>
#include <span>
#include <string>

#include "platform/resources.hpp"
#include "spline/ends.hpp"
#include "spline/point.hpp"

namespace spline {

// The number of points of the program's built-in table.
inline constexpr int kPointCount = 6;

// The fewest points of any kind of ends: what a CubicSpline can be made for.
inline constexpr int kFewestPoints = 2;

struct CubicSpline {
  // Allocates the four coefficient arrays, one element per segment, in the order a, b, c,
  // d, and leaves them unset. Throws std::invalid_argument for fewer than kFewestPoints
  // points, the fewest of any kind of ends.
  explicit CubicSpline(int points = kPointCount);
  CubicSpline(const CubicSpline&) = delete;
  CubicSpline& operator=(const CubicSpline&) = delete;
  CubicSpline(CubicSpline&&) = delete;
  CubicSpline& operator=(CubicSpline&&) = delete;
  ~CubicSpline();  // releases a, b, c, d in that order

  [[nodiscard]] int segmentCount() const { return pointCount - 1; }

  std::unique_ptr<double[]> a;  // cubic coefficient of each segment
  std::unique_ptr<double[]> b;  // quadratic coefficient
  std::unique_ptr<double[]> c;  // linear coefficient
  std::unique_ptr<double[]> d;  // constant coefficient: the segment's left point's y
  int pointCount = 0;           // n, the number of points the curve was made for
};

// How the system for the second derivatives is solved. Both give the same bits for points
// with strictly increasing x whose curve stays finite.
enum class Solver {
  dense,        // the whole matrix (n - 3 by n - 3 for the default ends) and Gaussian
                // elimination with partial pivoting
  tridiagonal,  // only the entries that are not structurally zero: O(n) time and memory
                // (for the default ends, no memory beyond the spline's own); a periodic
                // system's two corners too
};

// Fills a, b, c, d for every segment from the first pointCount points, which must have
// strictly increasing x (not checked: equal neighbours divide by zero, and the infinities
// and NaNs pass into the coefficients). Throws std::invalid_argument when points holds
// fewer than spline.pointCount points. The tridiagonal solver shares the work that can be
// split out over the run's threads; the bits are the same for every count.
void computeCoefficients(CubicSpline& spline, std::span<const Point> points,
                         Solver solver = Solver::dense, const platform::Resources& resources = {});

// The same for any kind of ends, with the system that kind's conditions give (see
// spline/src/ends/). Throws std::invalid_argument when points holds fewer than
// spline.pointCount points or spline.pointCount is below the kind's fewest, and what the
// kind's own check throws (InvalidPoints for periodic ends that differ), before anything
// is written. Ends::straightLast() gives the bits of the overload above.
void computeCoefficients(CubicSpline& spline, std::span<const Point> points, const Ends& ends,
                         Solver solver, const platform::Resources& resources = {});

// The value of a segment with coefficients a, b, c, d at offset t from its left end, the
// terms added from the left, cubic first, so that the result is fixed to the last bit.
inline double cubicValue(double a, double b, double c, double d, double t) {
  return ((a * t) * t) * t + (b * t) * t + c * t + d;
}

// The value of segment k at offset t from its left end, as cubicValue.
inline double segmentValue(const CubicSpline& spline, int k, double t) {
  const auto s = static_cast<std::size_t>(k);
  return cubicValue(spline.a[s], spline.b[s], spline.c[s], spline.d[s], t);
}

// Appends one line "k,a,b,c,d" per segment to the report, in "%i" and "%g" form.
void printCoefficients(const CubicSpline& spline, std::string& report);

}  // namespace spline
