#include "report_writer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "input_points.hpp"
#include "platform/parallel.hpp"
#include "refused_start.hpp"
#include "report.hpp"
#include "spline/cubic_spline.hpp"

namespace {

using spline::Point;

std::vector<Point> wavyPoints(int count) {
  std::vector<Point> points;
  for (int i = 0; i < count; ++i) {
    points.push_back({i * 0.37 + std::sin(i) * 0.1, std::cos(i * 0.05) * 100});
  }
  return points;
}

std::string reportText(const spline::CubicSpline& curve, const std::vector<Point>& points,
                       const app::ReportLayout& layout,
                       const spline::platform::Resources& resources) {
  std::string text;
  const bool written = app::writeReport(
      curve, points, layout,
      [&](std::string_view piece) {
        text += piece;
        return true;
      },
      resources);
  EXPECT_TRUE(written);
  return text;
}

TEST(WriteReport, TheBytesDoNotDependOnTheThreads) {
  const std::vector<Point> points = wavyPoints(30000);
  spline::CubicSpline curve(static_cast<int>(points.size()));
  spline::computeCoefficients(curve, points, spline::Solver::tridiagonal);
  const std::vector<double> at{0.5, 100.25, 5000.0};
  const std::vector<double> atY{1.0, 2.0, 3.0};
  const app::ReportLayout layout{{app::Section::input, app::Section::coefficient,
                                  app::Section::interpolation, app::Section::evaluation},
                                 3,
                                 false,
                                 at,
                                 atY};
  const std::string one = reportText(curve, points, layout, spline::platform::Resources(1));
  EXPECT_EQ(reportText(curve, points, layout, spline::platform::Resources(2)), one);
  EXPECT_EQ(reportText(curve, points, layout, spline::platform::Resources(7)), one);
  // 30000 input rows, 29999 coefficient rows, 3 * 29999 + 1 samples and 3 values, each on
  // a line, with 2 + 4 + 3 + 3 heading and empty lines.
  EXPECT_EQ(std::count(one.begin(), one.end(), '\n'), 30000 + 29999 + 89998 + 3 + 12);
  EXPECT_TRUE(one.ends_with("\nevaluation\nNo,x,y\n0,0.5,1\n1,100.25,2\n2,5000,3\n"));
}

TEST(WriteReport, TheBuiltInLayoutGivesTheBuiltInReport) {
  spline::CubicSpline curve;
  const std::vector<Point> points(app::kInputPoints.begin(), app::kInputPoints.end());
  spline::computeCoefficients(curve, points);
  const app::ReportLayout layout{
      {app::Section::input, app::Section::coefficient, app::Section::interpolation},
      4,
      false,
      {},
      {}};
  EXPECT_EQ(reportText(curve, points, layout, spline::platform::Resources(1)), app::makeReport());
}

TEST(WriteReport, StopsAtTheFirstFailedWrite) {
  const std::vector<Point> points = wavyPoints(50000);
  spline::CubicSpline curve(static_cast<int>(points.size()));
  spline::computeCoefficients(curve, points, spline::Solver::tridiagonal);
  const app::ReportLayout layout{
      {app::Section::input, app::Section::interpolation}, 4, false, {}, {}};
  for (const int threads : {1, 4}) {
    int writes = 0;
    const bool written = app::writeReport(
        curve, points, layout, [&](std::string_view) { return ++writes < 3; },
        spline::platform::Resources(threads));
    EXPECT_FALSE(written);
    EXPECT_EQ(writes, 3) << threads << " threads";
  }
}

TEST(WriteReport, ARefusedThreadChangesNoByte) {
  const std::vector<Point> points = wavyPoints(20000);
  spline::CubicSpline curve(static_cast<int>(points.size()));
  spline::computeCoefficients(curve, points, spline::Solver::tridiagonal);
  const app::ReportLayout layout{
      {app::Section::input, app::Section::coefficient, app::Section::interpolation},
      2,
      true,
      {},
      {}};
  const std::string one = reportText(curve, points, layout, spline::platform::Resources(1));
  for (const int refused : {1, 2, 7}) {
    const std::string text =
        reportText(curve, points, layout, spline::platform::Resources(7, refusingStart(refused)));
    EXPECT_EQ(text, one) << "start " << refused << " refused";
  }
}

TEST(WriteReport, HoldsBlocksOfTheWidestRows) {
  // Numbers as wide as the exact form makes them: a sign, 17 digits, a point and a
  // three-digit negative exponent (24 characters), in blocks of full rows on several
  // threads; the block bound is checked row by row in debug builds. y is
  // -1.8665272370064376e-301 throughout, and of the x values, successive doubles from it
  // towards zero, 3964 need all 17 digits (counted by a separate calculation).
  std::vector<Point> points;
  const double first = -0x1.fffffffffffffp-1000;
  double x = first;
  for (int i = 0; i < 5000; ++i) {
    points.push_back({x, first});
    x = std::nextafter(x, 0.0);
  }
  spline::CubicSpline curve(static_cast<int>(points.size()));
  spline::computeCoefficients(curve, points, spline::Solver::tridiagonal);
  const app::ReportLayout layout{{app::Section::input}, 4, true, {}, {}};
  const std::string one = reportText(curve, points, layout, spline::platform::Resources(1));
  EXPECT_EQ(reportText(curve, points, layout, spline::platform::Resources(7)), one);
  const std::string heading(app::kInputHeading);
  ASSERT_TRUE(one.starts_with(heading));
  std::size_t rows = 0;
  std::size_t widest = 0;
  for (std::size_t at = heading.size(); at < one.size(); ++rows) {
    const std::size_t end = one.find('\n', at);
    const std::size_t width = end - at - std::to_string(rows).size();
    ASSERT_LE(width, 2 * (1 + 24U)) << one.substr(at, end - at);
    widest += width == 2 * (1 + 24U) ? 1 : 0;
    at = end + 1;
  }
  EXPECT_EQ(rows, 5000U);
  EXPECT_EQ(widest, 3964U);
}

}  // namespace
