// The methods' slopes and segments shared out over threads: the same bits on every count of
// threads, and when a thread cannot be started.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "refused_start.hpp"
#include "same_bits.hpp"
#include "spline/build.hpp"
#include "spline/names.hpp"
#include "spline/roots.hpp"

namespace {

using spline::Method;
using spline::Point;

TEST(HermiteThreads, EveryMethodGivesTheSameBitsOnEveryCountOfThreads) {
  // Enough points for several parts of 2^16 points, with steps, flats and turns.
  std::vector<Point> points(300000);
  std::vector<double> slopes(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    const auto x = static_cast<double>(i);
    points[i] = {x + 0.25 * std::sin(x), i % 7 == 0 ? 1.0 : std::cos(x / 40)};
    slopes[i] = std::sin(x / 3);
  }
  // Every method of the library's table but the spline (whose ends solve a system).
  for (const std::string_view name : spline::methodNames()) {
    const Method::Kind kind = spline::methodNamed(name).value();
    if (kind == Method::Kind::spline) {
      continue;
    }
    const Method method = spline::methodOf(kind, spline::Ends::straightLast(), slopes);
    SCOPED_TRACE(std::string(name));
    const auto one = spline::detail::solveCurve(points, method, spline::Solver::tridiagonal, 4,
                                                spline::platform::Resources());
    struct Run {
      int threads;
      int refusedStart;  // 0: every thread starts
    };
    for (const Run run : {Run{2, 0}, Run{7, 0}, Run{7, 2}}) {
      const auto many = spline::detail::solveCurve(
          points, method, spline::Solver::tridiagonal, 4,
          spline::platform::Resources(run.threads, refusingStart(run.refusedStart)));
      std::size_t different = 0;
      for (std::size_t k = 0; k + 1 < points.size(); ++k) {
        different += !sameBits(one->a[k], many->a[k]) || !sameBits(one->b[k], many->b[k]) ||
                     !sameBits(one->c[k], many->c[k]) || !sameBits(one->d[k], many->d[k]);
      }
      EXPECT_EQ(different, 0U) << run.threads << " threads, start " << run.refusedStart
                               << " refused";
    }
  }
}

}  // namespace

namespace {

// Roots and extrema found over parts of the segments on several threads, joined: the same
// list as one pass, a root or a turn at a part's first point listed once.
TEST(RootsThreads, TheSameRootsAndExtremaOnEveryCountOfThreads) {
  std::vector<Point> points(300000);
  for (std::size_t i = 0; i < points.size(); ++i) {
    const auto x = static_cast<double>(i);
    // Steps of 0 and 1 in runs, so that constant stretches and roots at points cross parts.
    points[i] = {x, ((i + 16) / 32) % 2 == 0 ? 1.0 : std::sin(x / 5)};
  }
  const auto curve = spline::detail::solveCurve(
      points, Method::pchip(), spline::Solver::tridiagonal, 4, spline::platform::Resources());
  for (const double y : {0.0, 1.0, 0.25}) {
    const auto one = spline::detail::findRoots(*curve, points, y);
    for (const int threads : {2, 7}) {
      const auto many =
          spline::detail::findRoots(*curve, points, y, spline::platform::Resources(threads));
      ASSERT_EQ(many.size(), one.size()) << threads << " threads, y = " << y;
      for (std::size_t i = 0; i < one.size(); ++i) {
        ASSERT_TRUE(sameBits(many[i].x, one[i].x) &&
                    many[i].constantSegment == one[i].constantSegment)
            << "root " << i << ", " << threads << " threads, y = " << y;
      }
    }
  }
  const auto one = spline::detail::findExtrema(*curve, points);
  ASSERT_GT(one.size(), 1000U);
  const auto many = spline::detail::findExtrema(*curve, points, spline::platform::Resources(7));
  ASSERT_EQ(many.size(), one.size());
  for (std::size_t i = 0; i < one.size(); ++i) {
    ASSERT_TRUE(sameBits(many[i].x, one[i].x) && many[i].maximum == one[i].maximum) << i;
  }
}

}  // namespace
