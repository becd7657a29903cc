/*
 * Checks the coefficients that computeCoefficients writes into a CubicSpline, first bit for bit
 * against constants, then through the properties the segments must have. Segment k is the cubic a
 * t^3 + b t^2 + c t + d with t measured from point k, and value, slope and curvature evaluate it
 * and its derivatives. One test runs assembly, elimination and back substitution by hand, in that
 * order, because each step works on what the one before left in A and r. The rest cover refused
 * point counts, non-finite results and the printed rows.
 */
#include "spline/cubic_spline.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "ends/straight_last.hpp"
#include "input_points.hpp"
#include "linalg/dense.hpp"
#include "same_bits.hpp"

namespace {

using spline::CubicSpline;
using spline::Point;

struct Coefficients {
  double a, b, c, d;
};

// Worked out by a separate double-precision calculation that follows the same order of
// operations, independent of this code.
constexpr std::array<Coefficients, 5> kBuiltInCoefficients{{
    {-0x1.e80885a391c3ap-22, 0x0.0p+0, 0x1.33219d718f9bap+0, 0x1.89e5c28f5c28fp+10},
    {0x1.2d610004b3fbfp-23, -0x1.1a1510d2b3463p-10, 0x1.66f666d5aff39p-2, 0x1.1f5fae147ae14p+11},
    {0x1.e47d01578ee01p-20, -0x1.779ad649568c3p-11, -0x1.2e3dcd614ef29p+0, 0x1.db2d70a3d70a4p+10},
    {-0x1.0370ac3cb7860p-20, 0x1.09437b0b13239p-9, -0x1.09b886f187464p-1, 0x1.526ae147ae148p+10},
    {0x0.0p+0, 0x0.0p+0, 0x1.ba1b6df11d8bap+0, 0x1.9c2f5c28f5c29p+10},
}};

// There is no tolerance, so reordering the arithmetic in the solver can fail this. The pointer
// carries no length: expected must hold at least segments entries, one fewer than the spline's
// points.
void expectCoefficients(const CubicSpline& s, const Coefficients* expected, int segments) {
  for (int k = 0; k < segments; ++k) {
    const auto i = static_cast<std::size_t>(k);
    SCOPED_TRACE("segment " + std::to_string(k));
    EXPECT_TRUE(sameBits(s.a[i], expected[k].a)) << "a";
    EXPECT_TRUE(sameBits(s.b[i], expected[k].b)) << "b";
    EXPECT_TRUE(sameBits(s.c[i], expected[k].c)) << "c";
    EXPECT_TRUE(sameBits(s.d[i], expected[k].d)) << "d";
  }
}

TEST(CubicSpline, BuiltInCoefficientsAreExact) {
  CubicSpline s;
  EXPECT_EQ(s.pointCount, spline::kPointCount);
  spline::computeCoefficients(s, app::kInputPoints);
  expectCoefficients(s, kBuiltInCoefficients.data(), 5);
}

TEST(CubicSpline, BuiltInSystemNeedsNoExchangeAndGivesExactSecondDerivatives) {
  // Six points leave three unknowns, the second derivatives at points 1 to 3. The one at point 0
  // is zero, and the straight last segment makes the one at point 4 zero.
  spline::linalg::Matrix A(3, 3);
  spline::linalg::Vector r(3);
  spline::linalg::Vector M(3);
  std::array<double, 6> stepWidths{};
  spline::detail::assembleSystem(app::kInputPoints, stepWidths, A, r);
  for (int i = 0; i < 3; ++i) {
    double offDiagonal = 0.0;
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(A(i, k), A(k, i)) << "symmetric at (" << i << ", " << k << ")";
      if (k != i) {
        offDiagonal += std::abs(A(i, k));
      }
    }
    // With symmetry this makes the columns dominant too, so choosing the largest pivot in a column
    // keeps the diagonal one and no rows are exchanged.
    EXPECT_GT(A(i, i), offDiagonal) << "strictly diagonally dominant in row " << i;
  }
  EXPECT_EQ(A(0, 2), 0.0);
  EXPECT_EQ(A(2, 0), 0.0);

  spline::linalg::eliminate(A, r);
  EXPECT_EQ(A.sign, 1.0) << "a row exchange happened";
  // Since b is half the second derivative at a segment's left point, M[0] is twice the b of
  // segment 1 in kBuiltInCoefficients, M[1] twice that of segment 2, and so on.
  spline::linalg::backSubstitute(A, r, M);
  // The second derivatives at points 1, 2 and 3, from the same separate calculation.
  EXPECT_TRUE(sameBits(M[0], -0x1.1a1510d2b3463p-9));
  EXPECT_TRUE(sameBits(M[1], -0x1.779ad649568c3p-10));
  EXPECT_TRUE(sameBits(M[2], 0x1.09437b0b13239p-8));
}

TEST(CubicSpline, FourPointsHaveOneUnknown) {
  // h = 1, 2, 1; r = ((2 - 3) / 2 - (3 - 1) / 1) * 6 = -15; A = (1 + 2) * 2 = 6; M = -2.5.
  const std::array<Point, 4> points{{{0, 1}, {1, 3}, {3, 2}, {4, 5}}};
  const Coefficients expected[] = {
      // F = 0, G = M: a = -2.5 / 6, c = 2 - (-2.5) * (1 / 6)
      {-2.5 / 6, 0.0, 0x1.3555555555555p+1, 1},
      // F = M, G = 0: a = 2.5 / 12, b = -1.25, c = -0.5 - (-5) * (2 / 6)
      {2.5 / 12, -1.25, 0x1.2aaaaaaaaaaaap+0, 3},
      // the straight last segment
      {0, 0, 3, 2},
  };
  CubicSpline s(4);
  spline::computeCoefficients(s, points);
  expectCoefficients(s, expected, 3);
}

// t is the distance from point k, not an absolute x. At t = 0 the finite terms vanish and exactly
// d is left, which is why the left end of a segment can be compared without a tolerance.
double value(const CubicSpline& s, int k, double t) {
  const auto i = static_cast<std::size_t>(k);
  return ((s.a[i] * t) * t) * t + (s.b[i] * t) * t + s.c[i] * t + s.d[i];
}

double slope(const CubicSpline& s, int k, double t) {
  const auto i = static_cast<std::size_t>(k);
  return 3 * s.a[i] * t * t + 2 * s.b[i] * t + s.c[i];
}

double curvature(const CubicSpline& s, int k, double t) {
  const auto i = static_cast<std::size_t>(k);
  return 6 * s.a[i] * t + 2 * s.b[i];
}

TEST(CubicSpline, SegmentsJoinAtTheInnerPoints) {
  CubicSpline s;
  spline::computeCoefficients(s, app::kInputPoints);
  const auto& p = app::kInputPoints;
  for (int k = 1; k <= 4; ++k) {
    SCOPED_TRACE("point " + std::to_string(k));
    const auto i = static_cast<std::size_t>(k);
    const double dx = p[i].x - p[i - 1].x;
    EXPECT_NEAR(value(s, k - 1, dx), p[i].y, 1e-9 * std::abs(p[i].y));
    EXPECT_EQ(value(s, k, 0.0), p[i].y);
    // This holds at point 4 as well, where both sides are zero: segment 3 starts at 2 * 0.0020238
    // and its a term cancels that over the step width.
    EXPECT_NEAR(curvature(s, k - 1, dx), curvature(s, k, 0.0), 1e-12);
    if (k <= 3) {
      EXPECT_NEAR(slope(s, k - 1, dx), slope(s, k, 0.0), 1e-12);
    } else {
      // No condition joins the last two segments: the slope jumps (0.894 to 1.727).
      EXPECT_GT(std::abs(slope(s, k - 1, dx) - slope(s, k, 0.0)), 0.5);
    }
  }
  EXPECT_EQ(curvature(s, 0, 0.0), 0.0);
  EXPECT_EQ(s.b[0], 0.0);
  EXPECT_EQ(s.a[4], 0.0);
  EXPECT_EQ(s.b[4], 0.0);
}

TEST(CubicSpline, RefusesTooFewPointsAndShortInput) {
  // A spline can hold as few points as any kind of ends takes (2, clamped); the default
  // ends need 4.
  for (const int count : {1, 0, -1}) {
    try {
      const CubicSpline s(count);
      ADD_FAILURE() << count << " points were accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find("at least 2"), std::string::npos) << e.what();
    }
  }
  // The input has six points here, so the refusal comes from the spline's own count. Constructing
  // it must succeed, as that happens outside the try.
  for (const int count : {3, 2}) {
    CubicSpline s(count);
    try {
      spline::computeCoefficients(s, app::kInputPoints);
      ADD_FAILURE() << count << " points were accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find("at least 4"), std::string::npos) << e.what();
    }
  }
  CubicSpline s;
  // One point fewer than the default spline's count.
  const std::vector<Point> five(app::kInputPoints.begin(), app::kInputPoints.begin() + 5);
  EXPECT_THROW(spline::computeCoefficients(s, five), std::invalid_argument);
}

TEST(CubicSpline, EqualNeighboursPassNonFiniteValuesThrough) {
  // Nothing is validated: a zero step width divides by zero.
  const std::array<Point, 4> points{{{0, 1}, {1, 3}, {1, 2}, {4, 5}}};
  CubicSpline s(4);
  spline::computeCoefficients(s, points);
  // The slope of segment 1 is (2 - 3) / 0, minus infinity, and it spreads through the solve. Curve
  // refuses such points; callers of computeCoefficients must ensure increasing x themselves.
  EXPECT_FALSE(std::isfinite(s.c[1]));
}

TEST(CubicSpline, PrintsOneRowPerSegment) {
  CubicSpline s;
  spline::computeCoefficients(s, app::kInputPoints);
  std::string rows;
  spline::printCoefficients(s, rows);
  // Numbers have six significant digits and exponents at least three digits wide, as in e-007,
  // where many C++ libraries write e-07.
  EXPECT_EQ(rows,
            "0,-4.54516e-007,0,1.19973,1575.59\n"
            "1,1.4034e-007,-0.00107606,0.350549,2298.99\n"
            "2,1.80486e-006,-0.000716409,-1.18063,1900.71\n"
            "3,-9.6649e-007,0.0020238,-0.518986,1353.67\n"
            "4,0,0,1.72698,1648.74\n");
}

}  // namespace
