// The tridiagonal solve on several threads against the serial and the dense ones: the same
// bits for every input, every number of threads and every chunking, the inputs built to
// make the speculative chunks guess wrong.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "ends/straight_last.hpp"
#include "linalg/dense.hpp"
#include "linalg/tridiagonal.hpp"
#include "platform/resources.hpp"
#include "random_sequence.hpp"
#include "same_bits.hpp"
#include "spline/cubic_spline.hpp"
#include "spline/ends.hpp"
#include "spline/interpolate.hpp"

namespace {

using spline::Point;
using spline::linalg::Chunking;
using spline::platform::Resources;

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A tridiagonal system as it was before any elimination.
struct System {
  std::vector<double> lower;
  std::vector<double> diagonal;
  std::vector<double> upper;
  std::vector<double> rhs;
};

// The serial passes, the reference.
std::vector<double> solveSerial(System system) {
  std::vector<double> x(system.diagonal.size());
  spline::linalg::eliminateTridiagonal(system.lower, system.diagonal, system.upper, system.rhs);
  spline::linalg::backSubstituteTridiagonal(system.diagonal, system.upper, system.rhs, x);
  return x;
}

std::vector<double> solveParallel(const System& original, const Resources& resources,
                                  const Chunking& chunking) {
  System system = original;
  std::vector<double> x(system.diagonal.size());
  const auto inputs = [&](std::size_t i) {
    return spline::linalg::RowInput{original.diagonal[i], original.rhs[i]};
  };
  spline::linalg::eliminateTridiagonal(system.lower, system.diagonal, system.upper, system.rhs,
                                       inputs, resources, chunking);
  spline::linalg::backSubstituteTridiagonal(system.diagonal, system.upper, system.rhs, x, resources,
                                            chunking);
  return x;
}

::testing::AssertionResult sameSolutions(const std::vector<double>& actual,
                                         const std::vector<double>& expected) {
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (const ::testing::AssertionResult same = sameBits(actual[i], expected[i]); !same) {
      return ::testing::AssertionFailure() << "unknown " << i << ": " << same.message();
    }
  }
  return ::testing::AssertionSuccess();
}

// The chunkings every small system is solved with: chunks of a row or a few, warm-ups too
// short to agree, and ones long enough.
std::vector<Chunking> smallChunkings() {
  std::vector<Chunking> chunkings;
  for (const std::size_t rows : {1U, 2U, 3U, 5U, 17U}) {
    for (const std::size_t warmUp : {1U, 2U, 4U, 64U}) {
      chunkings.push_back({.rows = rows, .warmUp = warmUp, .serialBelow = 0});
    }
  }
  return chunkings;
}

// The system of the default ends for n points, m = n - 3 unknowns, as the library builds
// it.
System defaultEndsSystem(std::span<const Point> points) {
  const std::size_t m = points.size() - 3;
  std::vector<double> h(points.size() - 1);
  System system;
  system.diagonal.resize(m);
  system.rhs.resize(m);
  spline::detail::assembleTridiagonal(points, h, system.diagonal, system.rhs);
  system.lower.assign(h.begin(), h.begin() + static_cast<std::ptrdiff_t>(m));
  system.upper.assign(h.begin() + 1, h.begin() + 1 + static_cast<std::ptrdiff_t>(m));
  return system;
}

std::vector<double> solveDense(std::span<const Point> points) {
  const int m = static_cast<int>(points.size()) - 3;
  spline::linalg::Matrix A(m, m);
  spline::linalg::Vector r(m);
  spline::linalg::Vector x(m);
  std::vector<double> h(points.size());
  spline::detail::assembleSystem(points, h, A, r);
  spline::linalg::eliminate(A, r);
  spline::linalg::backSubstitute(A, r, x);
  return {x.values.get(), x.values.get() + m};
}

enum class Shape { smooth, zeros, spikes, alternating, hugeAndTiny };

// Points of one shape, with gaps over 8 orders of magnitude within one input.
std::vector<Point> makePoints(Random& random, Shape shape, int n) {
  std::vector<Point> points;
  double x = random.uniform() - 0.5;
  double y = 0;
  for (int i = 0; i < n; ++i) {
    double value = 0;
    switch (shape) {
      case Shape::smooth:
        y += random.uniform() - 0.5;
        value = y;
        break;
      case Shape::zeros: {
        const int pick = random.below(10);
        value = pick < 4 ? 0.0 : pick < 8 ? -0.0 : (random.uniform() - 0.5) * 1e-3;
        break;
      }
      case Shape::spikes:
        value = random.below(40) == 0 ? 1e6 * (random.uniform() - 0.5) : 0.0;
        break;
      case Shape::alternating:
        value = (i % 2 == 0 ? 1.0 : -1.0) * (1 + random.uniform());
        break;
      case Shape::hugeAndTiny:
        value = (random.below(2) == 0 ? 1e300 : 1e-300) * (random.uniform() - 0.5);
        break;
    }
    points.push_back({x, value});
    const double gap = std::pow(10.0, -4.0 + 8.0 * random.uniform());
    x = x + gap > x ? x + gap : std::nextafter(x, kInfinity);
  }
  return points;
}

// Every count of threads from 1 to 64, each with its own pool, made once.
const std::vector<Resources>& everyCountOfThreads() {
  static const std::vector<Resources> pools = [] {
    std::vector<Resources> made;
    for (int threads = 1; threads <= 64; ++threads) {
      made.emplace_back(threads);
    }
    return made;
  }();
  return pools;
}

TEST(SpeculativeSolve, GivesTheDenseBitsOnEveryCountOfThreadsAndChunking) {
  Random random(0x37AB);
  const std::vector<Chunking> chunkings = smallChunkings();
  for (int round = 0; round < 100 / PROPERTY_ROUNDS_DIVISOR + 5; ++round) {
    const auto shape = static_cast<Shape>(round % 5);
    const int n = 4 + random.below(120);
    const std::vector<Point> points = makePoints(random, shape, n);
    SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(n) + " points");
    const System system = defaultEndsSystem(points);
    const std::vector<double> dense = solveDense(points);
    ASSERT_TRUE(sameSolutions(solveSerial(system), dense));
    for (const Resources& resources : everyCountOfThreads()) {
      // Every chunking on a few counts of threads, and one chunking on each of the rest.
      const bool all = resources.threads() <= 3 || resources.threads() == 64;
      for (std::size_t c = 0; c < chunkings.size(); ++c) {
        if (!all && c != static_cast<std::size_t>(resources.threads()) % chunkings.size()) {
          continue;
        }
        ASSERT_TRUE(sameSolutions(solveParallel(system, resources, chunkings[c]), dense))
            << resources.threads() << " threads, chunks of " << chunkings[c].rows << ", warm-up "
            << chunkings[c].warmUp;
      }
    }
  }
}

// Small systems of small integers, both signs of pivot, zeros beside the diagonal, zeros of
// both signs on the right, infinities and NaN: where the guesses of the chunks are wrong in
// every way a state can be, -0 against +0 and a flag against its absence among them. The
// serial passes are the reference (the dense solver agrees with them only without zeros in
// the band).
TEST(SpeculativeSolve, GivesTheSerialBitsOnSystemsBuiltToDefeatTheGuesses) {
  Random random(0xF1A9);
  const std::vector<Chunking> chunkings = smallChunkings();
  const std::vector<Resources>& pools = everyCountOfThreads();
  const double entries[] = {0.0, -0.0, 1.0, -1.0, 2.0, -3.0, 0.5};
  const double rights[] = {0.0, -0.0, 0.0, -0.0, 1.0, -1.0, 1e300, -1e-300, kInfinity, kNaN};
  int negativeZeros = 0;
  for (int round = 0; round < 4000; ++round) {
    const std::size_t m = 3 + static_cast<std::size_t>(random.below(14));
    System system;
    const double sign = random.below(2) == 0 ? 1.0 : -1.0;
    for (std::size_t i = 0; i < m; ++i) {
      system.lower.push_back(entries[random.below(7)]);
      system.upper.push_back(entries[random.below(7)]);
      system.diagonal.push_back(sign * (4.0 + random.below(3)));
      // Mostly zeros, so that their signs decide.
      system.rhs.push_back(rights[random.below(round % 3 == 0 ? 10 : 4)]);
    }
    const std::vector<double> serial = solveSerial(system);
    for (const double x : serial) {
      negativeZeros += x == 0.0 && std::signbit(x) ? 1 : 0;
    }
    for (const Chunking& chunking : chunkings) {
      const Resources& resources = pools[static_cast<std::size_t>(1 + round % 7)];
      ASSERT_TRUE(sameSolutions(solveParallel(system, resources, chunking), serial))
          << "round " << round << ", " << m << " unknowns, " << resources.threads()
          << " threads, chunks of " << chunking.rows << ", warm-up " << chunking.warmUp;
    }
  }
  EXPECT_GT(negativeZeros, 0) << "no solution had a -0";
}

// Convex data with one dip: a zero-products flag that turns on in one chunk only and stays
// on. Long after it, the right-hand sides have decayed to exact zeros, so that every later
// warm-up guesses the doubles right and the flag wrong; a -0 on the right there is where
// the flag acts (it makes +0 of it), and only there.
TEST(SpeculativeSolve, AFlagThatTurnsOnInOneChunkActsWhereItShould) {
  const std::size_t m = 20000;
  System system{std::vector<double>(m, 1.0), std::vector<double>(m, 4.0),
                std::vector<double>(m, 1.0), std::vector<double>(m, 0.0)};
  system.rhs[150] = -1.0;  // the dip, in the second chunk of 100 rows
  for (const std::size_t at : {3000U, 3001U, 7050U, 12345U, 19999U}) {
    system.rhs[at] = -0.0;
  }
  const std::vector<double> serial = solveSerial(system);
  // The flag does act: without it (the textbook elimination), a -0 stays where the dense
  // loops' products make +0.
  std::vector<double> d = system.diagonal;
  std::vector<double> r = system.rhs;
  for (std::size_t i = 1; i < m; ++i) {
    const double factor = system.lower[i] / d[i - 1];
    r[i] = r[i] - r[i - 1] * factor;
    d[i] = d[i] - system.upper[i - 1] * factor;
  }
  EXPECT_TRUE(sameBits(r[3000], -0.0));
  ASSERT_TRUE(sameBits(serial[3000], 0.0));
  for (const Resources& resources : {Resources(2), Resources(7), Resources(64)}) {
    for (const std::size_t warmUp : {1U, 64U}) {
      ASSERT_TRUE(sameSolutions(
          solveParallel(system, resources, {.rows = 100, .warmUp = warmUp, .serialBelow = 0}),
          serial))
          << resources.threads() << " threads, warm-up " << warmUp;
    }
  }
}

// A right-hand side of infinity never decays: every fix-up runs to its chunk's end, the
// worst case, and still gives the serial bits (NaN from the infinity on).
TEST(SpeculativeSolve, AFixUpThatNeverAgreesGivesTheSerialBits) {
  const std::size_t m = 5000;
  System system{std::vector<double>(m, 1.0), std::vector<double>(m, 4.0),
                std::vector<double>(m, 1.0), std::vector<double>(m, 1.0)};
  system.rhs[10] = kInfinity;
  system.rhs[4000] = -kInfinity;
  const std::vector<double> serial = solveSerial(system);
  ASSERT_TRUE(std::isnan(serial[2000]));
  for (const std::size_t rows : {7U, 333U, 1024U}) {
    ASSERT_TRUE(sameSolutions(
        solveParallel(system, Resources(5), {.rows = rows, .warmUp = 64, .serialBelow = 0}),
        serial))
        << "chunks of " << rows;
  }
}

// Through the library, with the default chunking: curves of every kind of ends with a solve
// in plain elimination, above the size that stays serial, are the bits of one thread on
// every count of threads.
TEST(SpeculativeSolve, LargeCurvesOfEveryKindAreTheBitsOfOneThread) {
  Random random(0x1E6);
  for (const Shape shape : {Shape::smooth, Shape::zeros, Shape::spikes, Shape::hugeAndTiny}) {
    const std::vector<Point> points = makePoints(random, shape, 150000);
    const auto n = static_cast<int>(points.size());
    for (const spline::Ends ends : {spline::Ends::straightLast(), spline::Ends::natural(),
                                    spline::Ends::clamped(1.0, -0.0), spline::Ends::notAKnot()}) {
      SCOPED_TRACE("shape " + std::to_string(static_cast<int>(shape)) + ", kind " +
                   std::to_string(static_cast<int>(ends.kind())));
      spline::CubicSpline one(n);
      spline::computeCoefficients(one, points, ends, spline::Solver::tridiagonal, Resources(1));
      for (const int threads : {2, 5, 16, 64}) {
        spline::CubicSpline many(n);
        spline::computeCoefficients(many, points, ends, spline::Solver::tridiagonal,
                                    Resources(threads));
        for (std::size_t s = 0; s + 1 < points.size(); ++s) {
          ASSERT_TRUE(sameBits(many.a[s], one.a[s]) && sameBits(many.b[s], one.b[s]) &&
                      sameBits(many.c[s], one.c[s]) && sameBits(many.d[s], one.d[s]))
              << "segment " << s << ", " << threads << " threads";
        }
      }
    }
  }
}

}  // namespace
