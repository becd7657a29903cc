// The checks of the points on the run's threads refuse what the checks on one thread
// refuse: the lowest point refused, with the same message.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/resources.hpp"
#include "spline/build.hpp"
#include "spline/curve.hpp"
#include "spline/method.hpp"

namespace {

using spline::Point;

struct Fault {
  std::size_t at;
  enum { nanY, infiniteX, notIncreasing } what;
};

// The refusal of points that go up by 1 from x = 0, y = 0.5 x, with the faults put in.
struct Case {
  const char* name;
  std::vector<Fault> faults;
  std::optional<std::size_t> refused;  // the point named, worked out from the faults
};

std::vector<Point> pointsWith(const std::vector<Fault>& faults) {
  std::vector<Point> points;
  for (std::size_t i = 0; i < 300000; ++i) {
    points.push_back({static_cast<double>(i), static_cast<double>(i) * 0.5});
  }
  for (const Fault& fault : faults) {
    switch (fault.what) {
      case Fault::nanY:
        points[fault.at].y = std::numeric_limits<double>::quiet_NaN();
        break;
      case Fault::infiniteX:
        points[fault.at].x = std::numeric_limits<double>::infinity();
        break;
      case Fault::notIncreasing:
        points[fault.at].x = points[fault.at - 1].x;
        break;
    }
  }
  return points;
}

TEST(PointChecks, OnTheThreadsRefuseTheLowestPointWithTheMessageOfOneThread) {
  const std::vector<Case> cases{
      {"none", {}, std::nullopt},
      {"one late in the last part", {{299999, Fault::nanY}}, 299999},
      // An infinite x is refused itself, not the finite x after it.
      {"an infinite x before a NaN y", {{250000, Fault::nanY}, {70000, Fault::infiniteX}}, 70000},
      {"two in one part, one in another",
       {{200002, Fault::nanY}, {200001, Fault::notIncreasing}, {131073, Fault::notIncreasing}},
       131073},
      {"the first point", {{0, Fault::nanY}, {5, Fault::infiniteX}}, 0},
  };
  const spline::Method method = spline::Method::spline();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Point> points = pointsWith(c.faults);
    std::optional<std::string> serialMessage;
    try {
      spline::detail::checkPoints(points, method);
    } catch (const spline::InvalidPoints& refusal) {
      serialMessage = refusal.what();
      EXPECT_EQ(refusal.index(), c.refused);
    }
    ASSERT_EQ(serialMessage.has_value(), c.refused.has_value());
    for (const int threads : {2, 3, 8, 64}) {
      try {
        spline::detail::checkPoints(points, method, spline::platform::Resources(threads));
        EXPECT_FALSE(c.refused.has_value()) << threads << " threads refused nothing";
      } catch (const spline::InvalidPoints& refusal) {
        ASSERT_TRUE(c.refused.has_value()) << threads << " threads: " << refusal.what();
        EXPECT_EQ(refusal.index(), *c.refused) << threads << " threads";
        EXPECT_EQ(std::string(refusal.what()), *serialMessage) << threads << " threads";
      }
    }
  }
}

}  // namespace
