#include "spline/interpolate.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "input_points.hpp"
#include "platform/parallel.hpp"
#include "refused_start.hpp"
#include "same_bits.hpp"
#include "spline/cubic_spline.hpp"

namespace {

using spline::CubicSpline;
using spline::Point;

// The 21 samples of the built-in curve, worked out by a separate double-precision
// calculation in the same order of operations (running-sum offsets, terms added from the
// left), independent of this code.
constexpr std::array<Point, 21> kBuiltInSamples{{
    {0x1.fe6b851eb851fp+10, 0x1.89e5c28f5c28fp+10}, {0x1.17df0a3d70a3ep+11, 0x1.c432dd1ced66cp+10},
    {0x1.308851eb851ecp+11, 0x1.f943af9ad3e80p+10}, {0x1.493199999999ap+11, 0x1.11edf8fcb2781p+11},
    {0x1.61dae147ae148p+11, 0x1.1f5fae147ae14p+11}, {0x1.7c8cb851eb852p+11, 0x1.22c49950da3d7p+11},
    {0x1.973e8f5c28f5cp+11, 0x1.1aeb1e7a66c9cp+11}, {0x1.b1f0666666667p+11, 0x1.08d9ae00598acp+11},
    {0x1.cca23d70a3d71p+11, 0x1.db2d70a3d70a4p+10}, {0x1.dc72e147ae148p+11, 0x1.b3e18b33cff2ep+10},
    {0x1.ec43851eb851ep+11, 0x1.8c556639b2f43p+10}, {0x1.fc1428f5c28f5p+11, 0x1.6a04a29d9dc32p+10},
    {0x1.05f2666666666p+12, 0x1.526ae147ae148p+10}, {0x1.10da5c28f5c29p+12, 0x1.49e62be2af899p+10},
    {0x1.1bc251eb851ecp+12, 0x1.587d50dff5f67p+10}, {0x1.26aa47ae147aep+12, 0x1.767c5cc96a5dep+10},
    {0x1.31923d70a3d71p+12, 0x1.9c2f5c28f5c29p+10}, {0x1.399b3d70a3d71p+12, 0x1.d3b0f5c28f5c3p+10},
    {0x1.41a43d70a3d71p+12, 0x1.059947ae147aep+11}, {0x1.49ad3d70a3d71p+12, 0x1.215a147ae147bp+11},
    {0x1.51b63d70a3d71p+12, 0x1.3d1ae147ae148p+11},
}};

std::vector<Point> sampleBuiltIn() {
  CubicSpline s;
  spline::computeCoefficients(s, app::kInputPoints);
  std::vector<Point> table(app::kTableSize);
  spline::interpolate(s, app::kInputPoints, table);
  return table;
}

TEST(Interpolate, BuiltInSamplesAreExact) {
  const std::vector<Point> table = sampleBuiltIn();
  for (std::size_t r = 0; r < table.size(); ++r) {
    EXPECT_TRUE(sameBits(table[r].x, kBuiltInSamples[r].x)) << "row " << r;
    EXPECT_TRUE(sameBits(table[r].y, kBuiltInSamples[r].y)) << "row " << r;
  }
}

TEST(Interpolate, EverySegmentStartsAtItsPoint) {
  const std::vector<Point> table = sampleBuiltIn();
  for (std::size_t i = 0; i < app::kInputPoints.size(); ++i) {
    EXPECT_TRUE(sameBits(table[4 * i].x, app::kInputPoints[i].x)) << "row " << 4 * i;
    EXPECT_TRUE(sameBits(table[4 * i].y, app::kInputPoints[i].y)) << "row " << 4 * i;
  }
}

TEST(Interpolate, LastSegmentIsStraight) {
  const std::vector<Point> table = sampleBuiltIn();
  const double slope = (table[20].y - table[16].y) / (table[20].x - table[16].x);
  for (std::size_t r = 17; r < 20; ++r) {
    const double onLine = table[16].y + slope * (table[r].x - table[16].x);
    EXPECT_NEAR(table[r].y, onLine, 1e-9) << "row " << r;
  }
}

const std::array<Point, 4> kFourPoints{{{0, 1}, {1, 3}, {3, 2}, {4, 5}}};
constexpr Point kUntouched{-7.0, -7.0};

bool untouched(const Point& p) { return p.x == kUntouched.x && p.y == kUntouched.y; }

TEST(Interpolate, FourPointsFillThirteenEntries) {
  CubicSpline s(4);
  spline::computeCoefficients(s, kFourPoints);
  std::vector<Point> table(20, kUntouched);
  spline::interpolate(s, kFourPoints, table);
  // By hand from the four-point coefficients (-5/12, 0, 29/12, 1), (5/24, -5/4, 7/6, 3),
  // (0, 0, 3, 2): short binary fractions, which a separate double-precision calculation in
  // the same order also gives to the last bit.
  const Point expected[] = {
      {0, 1}, {0.25, 0x1.99p+0}, {0.5, 0x1.14p+1}, {0.75, 0x1.518p+1},
      {1, 3}, {1.5, 0x1.a6p+1},  {2, 3.125},       {2.5, 0x1.52p+1},
      {3, 2}, {3.25, 2.75},      {3.5, 3.5},       {3.75, 4.25},
      {4, 5},
  };
  for (std::size_t r = 0; r < 13; ++r) {
    EXPECT_TRUE(sameBits(table[r].x, expected[r].x)) << "row " << r;
    EXPECT_TRUE(sameBits(table[r].y, expected[r].y)) << "row " << r;
  }
  for (std::size_t r = 13; r < table.size(); ++r) {
    EXPECT_TRUE(untouched(table[r])) << "row " << r << " was written";
  }
}

TEST(Interpolate, RefusesAShortTableBeforeWriting) {
  CubicSpline s(4);
  spline::computeCoefficients(s, kFourPoints);
  std::vector<Point> table(12, kUntouched);
  try {
    spline::interpolate(s, kFourPoints, table);
    ADD_FAILURE() << "a table of 12 entries was accepted";
  } catch (const std::length_error& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find("12"), std::string::npos) << message;
    EXPECT_NE(message.find("13"), std::string::npos) << message;
  }
  for (const Point& p : table) {
    EXPECT_TRUE(untouched(p));
  }
  EXPECT_THROW(spline::interpolate(s, std::span(kFourPoints).first(3), table),
               std::invalid_argument);
}

struct Evaluation {
  double x;
  double y;
};

// The four-point curve at its knots, between them, and just inside its ends and beside
// its inner knots, from a separate calculation with the same segment rule and order of
// operations. A value just below knot 1 belongs to segment 0, one at it or above to
// segment 1: the two give different last bits there.
constexpr std::array<Evaluation, 12> kFourPointValues{{
    {0.0, 1.0},
    {1.0, 3.0},
    {3.0, 2.0},
    {4.0, 5.0},
    {0.5, 0x1.14p+1},
    {2.0, 0x1.9p+1},
    {3.5, 0x1.cp+1},
    {0x0.0000000000001p-1022, 1.0},
    {0x1.fffffffffffffp+1, 0x1.3fffffffffffep+2},
    {0x1.fffffffffffffp-1, 0x1.7ffffffffffffp+1},
    {0x1.0000000000001p+0, 0x1.8000000000001p+1},
    {0x1.7ffffffffffffp+1, 0x1.ffffffffffffep+0},
}};

TEST(Evaluate, ChoosesTheSegmentAndSumsInOrder) {
  CubicSpline s(4);
  spline::computeCoefficients(s, kFourPoints);
  for (const Evaluation& e : kFourPointValues) {
    EXPECT_TRUE(sameBits(spline::evaluate(s, kFourPoints, e.x), e.y)) << std::hexfloat << e.x;
  }
}

TEST(Evaluate, GivesEveryKnotsYExactly) {
  // The built-in curve's last segment would give c * width + d at the last point, which
  // rounds away from its y; the knots themselves are returned as they are, signs of zero
  // included.
  CubicSpline s;
  spline::computeCoefficients(s, app::kInputPoints);
  for (const Point& p : app::kInputPoints) {
    EXPECT_TRUE(sameBits(spline::evaluate(s, app::kInputPoints, p.x), p.y)) << p.x;
  }
  const std::array<Point, 5> zeros{{{0, -0.0}, {1, 0.0}, {2, -0.0}, {3, 1}, {4, -0.0}}};
  CubicSpline z(5);
  spline::computeCoefficients(z, zeros);
  for (const Point& p : zeros) {
    EXPECT_TRUE(sameBits(spline::evaluate(z, zeros, p.x), p.y)) << p.x;
  }
}

TEST(SampleWalk, FourSamplesUseTheQuarterWidthExactly) {
  // width / 4 and width * 0.25 are the same double for every width, subnormal ones too:
  // both scale by a power of two and round once.
  std::uint64_t state = 12345;
  for (int i = 0; i < 100000; ++i) {
    state = state * 6364136223846793005U + 1442695040888963407U;
    const double width = std::abs(std::bit_cast<double>(state >> 1U));
    if (std::isfinite(width)) {
      ASSERT_TRUE(sameBits(width / 4, width * 0.25)) << std::hexfloat << width;
    }
  }
}

TEST(SampleWalk, SkippingEqualsAdvancing) {
  CubicSpline s;
  spline::computeCoefficients(s, app::kInputPoints);
  for (const int samples : {1, 3, 7}) {
    const std::int64_t total = std::int64_t{samples} * 5 + 1;
    for (std::int64_t from = 0; from <= total; ++from) {
      for (std::int64_t count = 0; from + count <= total; ++count) {
        spline::SampleWalk stepped(s, app::kInputPoints, samples);
        for (std::int64_t i = 0; i < from + count; ++i) {
          stepped.advance();
        }
        spline::SampleWalk skipped(s, app::kInputPoints, samples);
        skipped.skip(from);
        skipped.skip(count);
        ASSERT_EQ(skipped.done(), stepped.done());
        if (!stepped.done()) {
          ASSERT_EQ(skipped.index(), stepped.index());
          ASSERT_TRUE(sameBits(skipped.current().x, stepped.current().x));
          ASSERT_TRUE(sameBits(skipped.current().y, stepped.current().y));
        }
      }
    }
  }
}

TEST(FindNonFinite, RefusesOnlyACurveThatLeavesTheRangeOfDouble) {
  // y near 1e306: the coefficients and samples are large but finite, though past the
  // quick bound, so every sample is checked; near 1e308 the system overflows.
  const std::array<Point, 4> large{{{0, 1e306}, {1, -1e306}, {2, 1e306}, {3, -1e306}}};
  CubicSpline ok(4);
  spline::computeCoefficients(ok, large, spline::Solver::tridiagonal);
  EXPECT_FALSE(spline::findNonFinite(ok, large, 4).has_value());

  const std::array<Point, 4> huge{{{0, 1e308}, {1, -1e308}, {2, 1e308}, {3, -1e308}}};
  CubicSpline bad(4);
  spline::computeCoefficients(bad, huge, spline::Solver::tridiagonal);
  const auto found = spline::findNonFinite(bad, huge, 4);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->segment, 0);
  EXPECT_STREQ(found->quantity, "coefficient a");
  EXPECT_TRUE(std::isinf(found->value));

  // Finite coefficients, but the curve bulges past the largest double between two
  // points at 1.79e308: a sample of segment 1 overflows.
  const std::array<Point, 4> bulge{{{0, 1.5e308}, {1, 1.79e308}, {2, 1.79e308}, {3, 1.5e308}}};
  CubicSpline s(4);
  spline::computeCoefficients(s, bulge, spline::Solver::tridiagonal);
  for (int k = 0; k < 3; ++k) {
    const auto i = static_cast<std::size_t>(k);
    ASSERT_TRUE(std::isfinite(s.a[i]) && std::isfinite(s.b[i]) && std::isfinite(s.c[i]));
  }
  const auto sample = spline::findNonFinite(s, bulge, 4);
  ASSERT_TRUE(sample.has_value());
  EXPECT_EQ(sample->segment, 1);
  EXPECT_STREQ(sample->quantity, "a sample's y");
}

TEST(FindNonFinite, FindsTheFirstSegmentOnEveryCountOfThreads) {
  // 500000 segments: up to 7 parts of 65536 segments at the least. Coefficients made
  // infinite by hand, in the sixth part (segment 400000) and then also in the second
  // (segment 100000), which must win.
  std::vector<Point> points;
  for (int i = 0; i <= 500000; ++i) {
    points.push_back({i * 0.5, std::sin(i * 0.01)});
  }
  CubicSpline curve(static_cast<int>(points.size()));
  spline::computeCoefficients(curve, points, spline::Solver::tridiagonal);
  struct Run {
    int threads;
    int refusedStart;  // 0: every thread starts
  };
  const Run runs[] = {{1, 0}, {2, 0}, {7, 0}, {7, 3}};
  for (const Run run : runs) {
    const spline::platform::Resources resources(run.threads, refusingStart(run.refusedStart));
    EXPECT_FALSE(spline::findNonFinite(curve, points, 4, resources).has_value());
  }
  // Each coefficient made infinite in turn; the first segment that leaves the range wins.
  struct Planted {
    double* coefficient;
    int segment;
    double value;
    const char* quantity;
  };
  for (const Planted planted : {Planted{curve.c.get(), 400000, -INFINITY, "coefficient c"},
                                Planted{curve.b.get(), 100000, INFINITY, "coefficient b"}}) {
    planted.coefficient[planted.segment] = planted.value;
    for (const Run run : runs) {
      const spline::platform::Resources resources(run.threads, refusingStart(run.refusedStart));
      const auto found = spline::findNonFinite(curve, points, 4, resources);
      ASSERT_TRUE(found.has_value()) << run.threads << " threads";
      EXPECT_EQ(found->segment, planted.segment);
      EXPECT_STREQ(found->quantity, planted.quantity);
    }
  }
}

}  // namespace
