// The kinds of ends, each worked through by hand for a small curve, and the calculus beside
// evaluate.

#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include "same_bits.hpp"
#include "spline/cubic_spline.hpp"
#include "spline/ends.hpp"
#include "spline/interpolate.hpp"
#include "spline/kinds.hpp"

namespace {

using spline::CubicSpline;
using spline::Ends;
using spline::Point;

// The first y equals the last, so that periodic ends meet too.
const std::array<Point, 5> kPoints{{{0, 1}, {1, 3}, {2.5, 2}, {3, -1}, {4.75, 1}}};
// A last segment far wider than the others: the not-a-knot system's pivot search
// exchanges its last two rows.
const std::array<Point, 5> kWideLast{{{0, 1}, {1, 3}, {1.5, 2}, {2, -1}, {60, 1}}};

using Coefficients = std::array<std::array<double, 4>, 4>;  // a, b, c, d of each segment

struct WorkedCase {
  const char* name;
  Ends ends;
  std::span<const Point> points;
  Coefficients expected;
};

// From a separate calculation in doubles: each kind's rows as docs/formulas.md gives them, the
// dense elimination with partial pivoting and back substitution in their loops' order, and
// the coefficients' four formulas.
const std::vector<WorkedCase> kWorkedCases{
    {"natural",
     Ends::natural(),
     kPoints,
     {{{-0x1.3754fc06e6480p-4, 0x0.0p+0, 0x1.09baa7e037324p+1, 0x1.0000000000000p+0},
       {-0x1.ee63ae78c48bep-1, -0x1.d2ff7a0a596c0p-3, 0x1.d915607f23370p+0, 0x1.8p+1},
       {0x1.a3faf604d85ddp+2, -0x1.24b00df4415a1p+2, -0x1.56a6b687156a7p+2, 0x1.0p+1},
       {-0x1.00fa331aad1a7p+0, 0x1.514863130332bp+2, -0x1.405a8bf7b47e4p+2, -0x1.0p+0}}}},
    {"clamped:0.5,-2",
     Ends::clamped(0.5, -2),
     kPoints,
     {{{-0x1.1a3be93636c3ep+0, 0x1.4d1df49b1b61fp+1, 0x1.0p-1, 0x1.0p+0},
       {-0x1.c8a63e0fd4fbbp-1, -0x1.68efa4d8db0f9p-1, 0x1.32e20b64e49e1p+1, 0x1.8p+1},
       {0x1.0c65b07c7a45bp+3, -0x1.2dfb7784032f8p+2, -0x1.6f351c7c3b8b2p+2, 0x1.0p+1},
       {-0x1.613a3e9763915p+1, 0x1.f73599f16ba1ap+2, -0x1.0a980b4587520p+2, -0x1.0p+0}}}},
    {"not-a-knot",
     Ends::notAKnot(),
     kPoints,
     {{{-0x1.54d3694c2f39dp-1, 0x1.4360e73441941p+0, 0x1.6708cd71d608ep+0, 0x1.0p+0},
       {-0x1.54d3694c2f39cp-1, -0x1.77b86d7c0a854p-1, 0x1.ee8d7de8125a6p+0, 0x1.8p+1},
       {0x1.4159370fa925dp+1, -0x1.dd5bf1d4b7c25p+1, -0x1.30d42a6cc7342p+2, 0x1.0p+1},
       {0x1.4159370fa925dp+1, 0x1.2a7830b17d97ap-5, -0x1.a700aeb143a74p+2, -0x1.0p+0}}}},
    {"not-a-knot, rows exchanged",
     Ends::notAKnot(),
     kWideLast,
     {{{-0x1.8b71a98d138b5p-1, -0x1.78b92d74a4790p-1, 0x1.c10ab5c06e011p+1, 0x1.0p+0},
       {-0x1.8b71a98d138b5p-1, -0x1.86c38a86f7c6cp+1, -0x1.1f39011d971f8p-2, 0x1.8p+1},
       {0x1.2b87c186f1255p-4, -0x1.0d87150def8d8p+2, -0x1.f4cffa751e54dp+1, 0x1.0p+1},
       {0x1.2b87c186f1255p-4, -0x1.0681e684c5e6ap+2, -0x1.02363d81f4d54p+3, -0x1.0p+0}}}},
    {"periodic",
     Ends::periodic(),
     kPoints,
     {{{0x1.047495c9946bep-1, -0x1.696e07d4b6dcap+0, 0x1.7399de77f6535p+1, 0x1.0p+0},
       {-0x1.160837f47380cp+0, 0x1.d40d8d9a7c535p-4, 0x1.9b068df4dd8f4p+0, 0x1.8p+1},
       {0x1.c4e072a966c58p+2, -0x1.317908bc97ff9p+2, -0x1.587b984c0db1ap+2, 0x1.0p+1},
       {-0x1.61ad1029aa923p+0, 0x1.75d7a3418228cp+2, -0x1.364c4b09989d2p+2, -0x1.0p+0}}}},
};

TEST(Ends, EachKindGivesTheWorkedCoefficientsWithEitherSolver) {
  for (const WorkedCase& c : kWorkedCases) {
    for (const spline::Solver solver : {spline::Solver::dense, spline::Solver::tridiagonal}) {
      SCOPED_TRACE(std::string(c.name) + (solver == spline::Solver::dense ? ", dense" : ", O(n)"));
      CubicSpline s(5);
      spline::computeCoefficients(s, c.points, c.ends, solver);
      for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_TRUE(sameBits(s.a[k], c.expected[k][0])) << "a of segment " << k;
        EXPECT_TRUE(sameBits(s.b[k], c.expected[k][1])) << "b of segment " << k;
        EXPECT_TRUE(sameBits(s.c[k], c.expected[k][2])) << "c of segment " << k;
        EXPECT_TRUE(sameBits(s.d[k], c.expected[k][3])) << "d of segment " << k;
      }
    }
  }
}

TEST(Ends, TheDefaultKindIsTheCurveOfThePlainOverload) {
  for (const spline::Solver solver : {spline::Solver::dense, spline::Solver::tridiagonal}) {
    CubicSpline plain(5);
    CubicSpline withEnds(5);
    spline::computeCoefficients(plain, kPoints, solver);
    spline::computeCoefficients(withEnds, kPoints, Ends::straightLast(), solver);
    for (std::size_t k = 0; k < 4; ++k) {
      EXPECT_TRUE(sameBits(plain.a[k], withEnds.a[k]));
      EXPECT_TRUE(sameBits(plain.b[k], withEnds.b[k]));
      EXPECT_TRUE(sameBits(plain.c[k], withEnds.c[k]));
      EXPECT_TRUE(sameBits(plain.d[k], withEnds.d[k]));
    }
  }
}

TEST(Ends, EachKindTakesItsFewestPointsAndRefusesFewer) {
  const std::array<Point, 4> four{{{0, 1}, {1, 3}, {2, 2}, {4, 1}}};
  struct Fewest {
    Ends ends;
    int points;
  };
  for (const Fewest f : {Fewest{Ends::straightLast(), 4}, Fewest{Ends::natural(), 3},
                         Fewest{Ends::clamped(1, -1), 2}, Fewest{Ends::notAKnot(), 4},
                         Fewest{Ends::periodic(), 4}}) {
    SCOPED_TRACE(static_cast<int>(f.ends.kind()));
    EXPECT_EQ(spline::minPointCount(f.ends), f.points);
    CubicSpline enough(f.points);
    std::vector<Point> points(four.begin(), four.begin() + f.points);
    points.back().y = points.front().y;
    spline::computeCoefficients(enough, points, f.ends, spline::Solver::tridiagonal);
    for (int k = 0; k + 1 < f.points; ++k) {
      const auto i = static_cast<std::size_t>(k);
      EXPECT_NEAR(spline::segmentValue(enough, k, points[i + 1].x - points[i].x), points[i + 1].y,
                  1e-12)
          << "segment " << k;
    }
    if (f.points > spline::kFewestPoints) {
      CubicSpline fewer(f.points - 1);
      EXPECT_THROW(spline::computeCoefficients(fewer, points, f.ends, spline::Solver::dense),
                   std::invalid_argument);
    }
  }
}

TEST(Ends, TwoClampedPointsMakeTheCubicWithThoseSlopes) {
  // Through (0, 0) and (2, 4) with slopes 1 and 7: y = t^3 - 1.5 t^2 + t, worked by hand.
  const std::array<Point, 2> points{{{0, 0}, {2, 4}}};
  CubicSpline s(2);
  spline::computeCoefficients(s, points, Ends::clamped(1, 7), spline::Solver::tridiagonal);
  EXPECT_EQ(s.a[0], 1.0);
  EXPECT_EQ(s.b[0], -1.5);
  EXPECT_EQ(s.c[0], 1.0);
  EXPECT_EQ(s.d[0], 0.0);
}

TEST(Ends, PeriodicEndsRefuseUnequalFirstAndLastY) {
  const std::array<Point, 4> points{{{0, 1}, {1, 3}, {2, 2}, {4, 1.5}}};
  CubicSpline s(4);
  try {
    spline::computeCoefficients(s, points, Ends::periodic(), spline::Solver::tridiagonal);
    ADD_FAILURE() << "unequal ends were accepted";
  } catch (const std::invalid_argument& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find("1.5"), std::string::npos) << message;
  }
}

// The natural curve through kPoints, whose coefficients are those worked out above.
class Calculus : public ::testing::Test {
 protected:
  void SetUp() override {
    spline::computeCoefficients(curve_, kPoints, Ends::natural(), spline::Solver::tridiagonal);
  }
  CubicSpline curve_{5};
};

// Slope and second derivative by the formulas beside evaluate, from the worked
// coefficients in doubles: at both ends, at a point's x (the segment to its right) and
// between points.
TEST_F(Calculus, SlopeAndSecondDerivative) {
  struct Case {
    double x;
    double slope;
    double second;
  };
  for (const Case c : {Case{0.0, 0x1.09baa7e037324p+1, 0x0.0p+0},
                       Case{1.0, 0x1.d915607f23370p+0, -0x1.d2ff7a0a596c0p-2},
                       Case{1.7, 0x1.bfb9005d795a0p-4, -0x1.20bde66cd9936p+2},
                       Case{4.75, 0x1.0de42169911a8p+2, 0x0.0p+0}}) {
    SCOPED_TRACE(c.x);
    EXPECT_TRUE(sameBits(spline::evaluateSlope(curve_, kPoints, c.x), c.slope));
    EXPECT_TRUE(sameBits(spline::evaluateSecondDerivative(curve_, kPoints, c.x), c.second));
  }
}

TEST_F(Calculus, Areas) {
  struct Case {
    const char* name;
    double a;
    double b;
    double area;
  };
  for (const Case c :
       {Case{"the whole range", 0.0, 4.75, 0x1.408a0298d61e4p+2},
        Case{"part of one segment", 1.2, 2.0, 0x1.7c3d256e9f56fp+1},
        Case{"one whole segment", 1.0, 2.5, 0x1.466c42bf49aa9p+2},
        Case{"across segments", 0.5, 3.7, 0x1.4e0feb15ffc18p+2},
        Case{"reversed", 3.7, 0.5, -0x1.4e0feb15ffc18p+2}, Case{"empty", 2.0, 2.0, 0x0.0p+0}}) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(sameBits(spline::integrate(curve_, kPoints, c.a, c.b), c.area));
  }
}

// kindOf finds a kind by its place in the table, so the table must follow Ends::Kind; and
// the command line tells the kinds apart by their names.
TEST(Ends, TheTableOfKindsFollowsTheirOrderWithOneNameEach) {
  const auto kinds = spline::detail::endsKinds();
  ASSERT_EQ(kinds.size(), 5U);
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    EXPECT_EQ(static_cast<std::size_t>(kinds[i]->kind), i) << kinds[i]->name;
    EXPECT_GE(kinds[i]->fewestPoints, spline::kFewestPoints) << kinds[i]->name;
    for (std::size_t j = 0; j < i; ++j) {
      EXPECT_NE(kinds[i]->name, kinds[j]->name);
    }
  }
  EXPECT_EQ(kinds.front()->kind, Ends::Kind::straightLast);  // the default comes first
}

}  // namespace
