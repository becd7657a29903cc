// The tridiagonal solver against the dense one: the same bits on every valid input.

#include "linalg/tridiagonal.hpp"

#include "linalg/cyclic.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "band.hpp"
#include "ends/straight_last.hpp"
#include "linalg/dense.hpp"
#include "platform/parallel.hpp"
#include "random_sequence.hpp"
#include "refused_start.hpp"
#include "same_bits.hpp"
#include "spline/cubic_spline.hpp"
#include "spline/interpolate.hpp"
#include "spline/kinds.hpp"

namespace {

using spline::CubicSpline;
using spline::Point;

struct ZeroCase {
  const char* name;
  std::vector<double> rhs;
  std::vector<double> solution;
};

// Systems with 4 on the diagonal and 1 beside it, whose solutions have zeros whose sign the
// dense loops' products with structural zeros decide; the solutions come from a separate
// calculation that runs the dense loops in the same order.
const std::vector<ZeroCase> kZeroCases{
    // Elimination: step 0 subtracts (-1)(0/4) = -0 from r[2] = -0, which makes it +0.
    {"elimination", {-1, -0.25, -0.0}, {-0.25, 0.0, 0.0}},
    // Back substitution: row 0 subtracts +0 times x[3] = -0.25, a -0, from acc = -0.
    {"back substitution", {-0.0, -0.0, -0.25, -1, -0.25}, {0.0, 0.0, 0.0, -0.25, 0.0}},
};

// The dense solver's solution of the system with 4 on the diagonal and 1 beside it (and in
// the two corners, when cyclic): the bits the O(n) solvers must give.
std::vector<double> denseOnesAroundFours(const std::vector<double>& rhs, bool cyclic) {
  const auto size = static_cast<int>(rhs.size());
  spline::linalg::Matrix A(size, size);
  spline::linalg::Vector r(size);
  spline::linalg::Vector M(size);
  for (int i = 0; i < size; ++i) {
    for (int k = 0; k < size; ++k) {
      const int distance = cyclic ? (i - k + size) % size : std::abs(i - k);
      const bool beside = distance == 1 || (cyclic && distance == size - 1);
      A(i, k) = distance == 0 ? 4.0 : beside ? 1.0 : 0.0;
    }
    r[i] = rhs[static_cast<std::size_t>(i)];
  }
  spline::linalg::eliminate(A, r);
  spline::linalg::backSubstitute(A, r, M);
  std::vector<double> solution(rhs.size());
  for (int i = 0; i < size; ++i) {
    solution[static_cast<std::size_t>(i)] = M[i];
  }
  return solution;
}

// Solves each case's system (4 on the diagonal, 1 beside it, and in the corners when
// cyclic) with the O(n) solver and the dense one; both must give the case's solution.
void expectZeroCases(const std::vector<ZeroCase>& cases, bool cyclic) {
  for (const ZeroCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t m = c.rhs.size();
    const std::vector<double> offDiagonal(m, 1.0);
    std::vector<double> diagonal(m, 4.0);
    std::vector<double> rhs = c.rhs;
    std::vector<double> x(m);
    if (cyclic) {
      spline::linalg::solveCyclic(offDiagonal, diagonal, offDiagonal, rhs, x);
    } else {
      spline::linalg::eliminateTridiagonal(offDiagonal, diagonal, offDiagonal, rhs);
      spline::linalg::backSubstituteTridiagonal(diagonal, offDiagonal, rhs, x);
    }
    const std::vector<double> dense = denseOnesAroundFours(c.rhs, cyclic);
    for (std::size_t i = 0; i < m; ++i) {
      EXPECT_TRUE(sameBits(x[i], c.solution[i]))
          << (cyclic ? "cyclic" : "tridiagonal") << ", unknown " << i;
      EXPECT_TRUE(sameBits(dense[i], c.solution[i])) << "dense, unknown " << i;
    }
  }
}

TEST(Tridiagonal, KeepsTheSignOfZeroThatTheDenseLoopsGive) { expectZeroCases(kZeroCases, false); }

// The same for cyclic systems, with 1 also in the two corners: the dense loops' zero
// products reach every row between row p + 1 and the last one.
const std::vector<ZeroCase> kCyclicZeroCases{
    // Elimination: step 0 subtracts (-0)(0/4) = -0 from r[2] = -0, which makes it +0.
    {"elimination", {-0.0, 0.0, -0.0, 0.0}, {-0.0, 0.0, 0.0, 0.0}},
    // Back substitution: row 0 subtracts +0 times x[2] = -0.25 from acc = -0, and then the
    // corner's 1 times x[6] = +0.
    {"back substitution", {-0.0, -0.25, -1, -0.25, 0.0, 0.0, 0.0}, {0.0, 0.0, -0.25, 0, 0, 0, 0}},
};

TEST(Cyclic, KeepsTheSignOfZeroThatTheDenseLoopsGive) { expectZeroCases(kCyclicZeroCases, true); }

enum class Shape { smooth, constant, straight, zeros };

// n points with strictly increasing x: gaps of a scale between 1e-9 and 1e9 (varying
// within one input, too) and y of the given shape.
std::vector<Point> makePoints(Random& random, Shape shape) {
  // Mostly small inputs, where zeros' signs matter most; one in eight up to 300 points.
  const int n = 4 + (random.below(8) == 0 ? random.below(297) : random.below(40));
  const double scale = std::pow(10.0, -9.0 + 18.0 * random.uniform());
  const double spread = std::pow(10.0, 3.0 * random.uniform());
  std::vector<Point> points;
  double x = (random.uniform() - 0.5) * scale * 10;
  double y = random.uniform() - 0.5;
  const double slope = (random.uniform() - 0.5) * 100;
  const double level = (random.uniform() - 0.5) * 1e3;
  for (int i = 0; i < n; ++i) {
    double value = 0;
    switch (shape) {
      case Shape::smooth:
        y += (random.uniform() - 0.5) * scale;
        value = y;
        break;
      case Shape::constant:
        value = level;
        break;
      case Shape::straight:
        value = slope * x + level;
        break;
      case Shape::zeros: {
        // Mostly zeros of both signs, a few small values of either sign.
        const int pick = random.below(10);
        value = pick < 4 ? 0.0 : pick < 8 ? -0.0 : (random.uniform() - 0.5) * 1e-3;
        break;
      }
    }
    points.push_back({x, value});
    const double gap = scale * (0.01 + random.uniform()) * (random.below(4) == 0 ? spread : 1.0);
    const double next = x + gap;
    x = next > x ? next : std::nextafter(x, INFINITY);
  }
  return points;
}

// The dense solve, as the report for the built-in points runs it, and whether its pivot
// search kept every row in place.
bool denseMakesNoExchange(std::span<const Point> points) {
  const int m = static_cast<int>(points.size()) - 3;
  spline::linalg::Matrix A(m, m);
  spline::linalg::Vector r(m);
  std::vector<double> stepWidths(points.size());
  spline::detail::assembleSystem(points, stepWidths, A, r);
  spline::linalg::eliminate(A, r);
  return A.sign == 1.0;
}

bool sameCurves(const CubicSpline& dense, const CubicSpline& tridiagonal,
                std::span<const Point> points) {
  for (int k = 0; k < dense.segmentCount(); ++k) {
    const auto s = static_cast<std::size_t>(k);
    if (!sameBits(dense.a[s], tridiagonal.a[s]) || !sameBits(dense.b[s], tridiagonal.b[s]) ||
        !sameBits(dense.c[s], tridiagonal.c[s]) || !sameBits(dense.d[s], tridiagonal.d[s])) {
      ADD_FAILURE() << "coefficients of segment " << k << " differ";
      return false;
    }
  }
  spline::SampleWalk one(dense, points, 4);
  spline::SampleWalk other(tridiagonal, points, 4);
  for (; !one.done(); one.advance(), other.advance()) {
    const Point p = one.current();
    const Point q = other.current();
    if (!sameBits(p.x, q.x) || !sameBits(p.y, q.y)) {
      ADD_FAILURE() << "sample " << one.index() << " differs";
      return false;
    }
  }
  return true;
}

// The textbook tridiagonal elimination, without the dense loops' zero products: it
// differs from the dense solver in the sign of some zeros, which shows that the inputs
// below reach those cases.
std::vector<double> naiveSecondDerivatives(std::span<const Point> points) {
  const std::size_t n = points.size();
  const std::size_t m = n - 3;
  std::vector<double> h(n - 1);
  std::vector<double> diagonal(m);
  std::vector<double> rhs(m);
  spline::detail::assembleTridiagonal(points, h, diagonal, rhs);
  for (std::size_t i = 1; i < m; ++i) {
    const double factor = h[i] / diagonal[i - 1];
    rhs[i] = rhs[i] - rhs[i - 1] * factor;
    diagonal[i] = diagonal[i] - h[i] * factor;
  }
  std::vector<double> x(m);
  for (std::size_t i = m; i-- > 0;) {
    const double acc = i + 1 < m ? rhs[i] - h[i + 1] * x[i + 1] : rhs[i];
    x[i] = acc / diagonal[i];
  }
  return x;
}

TEST(Tridiagonal, GivesTheDenseBitsForThousandsOfInputs) {
  Random random(0x5EED);
  int naiveDiffers = 0;
  for (int round = 0; round < 3000 / PROPERTY_ROUNDS_DIVISOR; ++round) {
    const auto shape = static_cast<Shape>(round % 4);
    const std::vector<Point> points = makePoints(random, shape);
    SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(points.size()) +
                 " points");
    const auto n = static_cast<int>(points.size());
    CubicSpline dense(n);
    CubicSpline tridiagonal(n);
    spline::computeCoefficients(dense, points, spline::Solver::dense);
    spline::computeCoefficients(tridiagonal, points, spline::Solver::tridiagonal);
    ASSERT_TRUE(denseMakesNoExchange(points));
    ASSERT_TRUE(sameCurves(dense, tridiagonal, points));

    if (shape == Shape::zeros) {
      const std::vector<double> naive = naiveSecondDerivatives(points);
      for (std::size_t i = 0; i < naive.size(); ++i) {
        // The second derivative at point i + 1 is b = F / 2 of segment i + 1.
        if (!sameBits(naive[i] * 0.5, dense.b[i + 1])) {
          ++naiveDiffers;
          break;
        }
      }
    }
  }
  EXPECT_GT(naiveDiffers, 0) << "no input reached a zero whose sign the dense loops change";
}

// Whether the dense elimination of the system for these ends exchanged rows.
bool denseExchanges(std::span<const Point> points, const spline::Ends& ends) {
  const spline::detail::BandSystem system = spline::detail::assembleBand(
      points, ends, *spline::detail::kindOf(ends).band, spline::platform::Resources());
  const auto m = static_cast<int>(system.diagonal.size());
  spline::linalg::Matrix A(m, m);
  spline::linalg::Vector r(m);
  spline::detail::toDense(system, A, r);
  spline::linalg::eliminate(A, r);
  return A.sign != 1.0;
}

TEST(Tridiagonal, GivesTheDenseBitsForEveryKindOfEnds) {
  Random random(0xE2D5);
  int notAKnotExchanges = 0;
  int negativeZeros = 0;  // coefficients -0: the signs of zeros were in play
  for (int round = 0; round < 2000 / PROPERTY_ROUNDS_DIVISOR; ++round) {
    const auto shape = static_cast<Shape>(round % 4);
    std::vector<Point> points = makePoints(random, shape);
    const int variant = random.below(4);
    if (variant == 1) {
      // Equal widths: not-a-knot's h[1] - h[0] is +0.
      for (std::size_t i = 0; i < points.size(); ++i) {
        points[i].x = static_cast<double>(i) * 0.5;
      }
    } else if (variant == 2) {
      // A last segment much wider than the others, where not-a-knot's pivot search
      // exchanges the last two rows.
      points.back().x += (points.back().x - points.front().x) * 50;
    }
    points.back().y = points.front().y;  // so that periodic ends meet
    const double s0 =
        shape == Shape::zeros ? (random.below(2) == 0 ? 0.0 : -0.0) : (random.uniform() - 0.5) * 10;
    const double sn = shape == Shape::zeros ? -0.0 : (random.uniform() - 0.5) * 10;
    const auto n = static_cast<int>(points.size());
    for (const spline::Ends ends : {spline::Ends::natural(), spline::Ends::clamped(s0, sn),
                                    spline::Ends::notAKnot(), spline::Ends::periodic()}) {
      SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(n) + " points, kind " +
                   std::to_string(static_cast<int>(ends.kind())));
      CubicSpline dense(n);
      CubicSpline fast(n);
      spline::computeCoefficients(dense, points, ends, spline::Solver::dense);
      spline::computeCoefficients(fast, points, ends, spline::Solver::tridiagonal);
      const bool exchanged = denseExchanges(points, ends);
      if (ends.kind() == spline::Ends::Kind::notAKnot) {
        notAKnotExchanges += exchanged ? 1 : 0;
      } else {
        ASSERT_FALSE(exchanged);
      }
      ASSERT_TRUE(sameCurves(dense, fast, points));
      for (int k = 0; k < n - 1; ++k) {
        const auto s = static_cast<std::size_t>(k);
        negativeZeros += (dense.b[s] == 0.0 && std::signbit(dense.b[s])) ? 1 : 0;
      }
    }
  }
  EXPECT_GT(notAKnotExchanges, 0) << "no input made the not-a-knot system exchange rows";
  EXPECT_GT(negativeZeros, 0) << "no second derivative came out as -0";
}

TEST(Tridiagonal, LargeCurvesHoldTogetherWhereTheWorkIsShared) {
  // Enough points that the coefficients are computed in up to 7 ranges (65536 segments
  // each at the least), each range of segments keeping the second derivative its neighbour
  // overwrites. Each segment's coefficients must come from the second derivatives at its
  // own two ends: F = 2 b[k] and G = 2 b[k + 1] (0 at the right end of segment n - 3),
  // exactly, as halving and doubling are exact here; and they are the same bits on every
  // count of threads, and when a thread cannot be started.
  Random random(0xB16);
  std::vector<Point> points;
  double x = 0;
  for (int i = 0; i < 600000; ++i) {
    points.push_back({x, random.uniform() - 0.5});
    x += 0.5 + random.uniform();
  }
  const auto n = static_cast<int>(points.size());
  CubicSpline one(n);
  spline::computeCoefficients(one, points, spline::Solver::tridiagonal);
  for (int k = 0; k + 1 < n; ++k) {
    const auto s = static_cast<std::size_t>(k);
    const double F = one.b[s] * 2;
    const double G = k + 3 >= n ? 0.0 : one.b[s + 1] * 2;
    const double dx = points[s + 1].x - points[s].x;
    const double dy = points[s + 1].y - points[s].y;
    ASSERT_TRUE(sameBits(one.a[s], (G - F) / (dx * 6))) << "segment " << k;
    ASSERT_TRUE(sameBits(one.c[s], dy / dx - (G + F * 2) * (dx / 6))) << "segment " << k;
    ASSERT_TRUE(sameBits(one.d[s], points[s].y)) << "segment " << k;
  }
  struct Run {
    int threads;
    int refusedStart;  // 0: every thread starts
  };
  for (const Run run : {Run{2, 0}, Run{7, 0}, Run{7, 1}, Run{7, 4}}) {
    CubicSpline curve(n);
    spline::computeCoefficients(
        curve, points, spline::Solver::tridiagonal,
        spline::platform::Resources(run.threads, refusingStart(run.refusedStart)));
    for (int k = 0; k + 1 < n; ++k) {
      const auto s = static_cast<std::size_t>(k);
      ASSERT_TRUE(sameBits(curve.a[s], one.a[s]) && sameBits(curve.b[s], one.b[s]) &&
                  sameBits(curve.c[s], one.c[s]) && sameBits(curve.d[s], one.d[s]))
          << "segment " << k << ", " << run.threads << " threads, start " << run.refusedStart
          << " refused";
    }
  }
}

}  // namespace
