#include "report_writer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "input_points.hpp"
#include "platform/parallel.hpp"
#include "refused_start.hpp"
#include "report.hpp"
#include "spline/cubic_spline.hpp"
#include "spline/interpolate.hpp"
#include "spline/run_curve.hpp"

namespace {

using spline::Point;

std::vector<Point> wavyPoints(int count) {
  std::vector<Point> points;
  for (int i = 0; i < count; ++i) {
    points.push_back({i * 0.37 + std::sin(i) * 0.1, std::cos(i * 0.05) * 100});
  }
  return points;
}

// The program's curve through the points, as a run without options makes it.
spline::Curve curveOf(const std::vector<Point>& points, spline::Solver solver) {
  static const spline::platform::Resources kCallingThread;
  return spline::detail::RunCurves::curve(
      points, spline::Method::spline(spline::Ends::straightLast()), spline::Ties::refuse, solver,
      spline::kSamplesPerSegment, kCallingThread);
}

std::string reportText(const spline::Curve& curve, const app::ReportLayout& layout,
                       const spline::platform::Resources& resources) {
  std::string text;
  const bool written = app::writeReport(
      curve, layout,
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
  const spline::Curve curve = curveOf(points, spline::Solver::tridiagonal);
  const std::vector<double> at{0.5, 100.25, 5000.0};
  const std::vector<double> atY{1.0, 2.0, 3.0};
  const app::ReportLayout layout{{app::Section::input, app::Section::coefficient,
                                  app::Section::interpolation, app::Section::evaluation},
                                 3,
                                 false,
                                 at,
                                 atY};
  const std::string one = reportText(curve, layout, spline::platform::Resources(1));
  EXPECT_EQ(reportText(curve, layout, spline::platform::Resources(2)), one);
  EXPECT_EQ(reportText(curve, layout, spline::platform::Resources(7)), one);
  // 30000 input rows, 29999 coefficient rows, 3 * 29999 + 1 samples and 3 values, each on
  // a line, with 2 + 4 + 3 + 3 heading and empty lines.
  EXPECT_EQ(std::count(one.begin(), one.end(), '\n'), 30000 + 29999 + 89998 + 3 + 12);
  EXPECT_TRUE(one.ends_with("\nevaluation\nNo,x,y\n0,0.5,1\n1,100.25,2\n2,5000,3\n"));
}

TEST(WriteReport, TheBuiltInLayoutGivesTheBuiltInReport) {
  const std::vector<Point> points(app::kInputPoints.begin(), app::kInputPoints.end());
  const spline::Curve curve = curveOf(points, spline::Solver::dense);
  const app::ReportLayout layout{
      {app::Section::input, app::Section::coefficient, app::Section::interpolation},
      4,
      false,
      {},
      {}};
  EXPECT_EQ(reportText(curve, layout, spline::platform::Resources(1)), app::makeReport());
}

TEST(WriteReport, StopsAtTheFirstFailedWrite) {
  const std::vector<Point> points = wavyPoints(50000);
  const spline::Curve curve = curveOf(points, spline::Solver::tridiagonal);
  const app::ReportLayout layout{
      {app::Section::input, app::Section::interpolation}, 4, false, {}, {}};
  for (const int threads : {1, 4}) {
    int writes = 0;
    const bool written = app::writeReport(
        curve, layout, [&](std::string_view) { return ++writes < 3; },
        spline::platform::Resources(threads));
    EXPECT_FALSE(written);
    EXPECT_EQ(writes, 3) << threads << " threads";
  }
}

TEST(WriteReport, ARefusedThreadChangesNoByte) {
  const std::vector<Point> points = wavyPoints(20000);
  const spline::Curve curve = curveOf(points, spline::Solver::tridiagonal);
  const app::ReportLayout layout{
      {app::Section::input, app::Section::coefficient, app::Section::interpolation},
      2,
      true,
      {},
      {}};
  const std::string one = reportText(curve, layout, spline::platform::Resources(1));
  for (const int refused : {1, 2, 7}) {
    const std::string text =
        reportText(curve, layout, spline::platform::Resources(7, refusingStart(refused)));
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
  const spline::Curve curve = curveOf(points, spline::Solver::tridiagonal);
  const app::ReportLayout layout{{app::Section::input}, 4, true, {}, {}};
  const std::string one = reportText(curve, layout, spline::platform::Resources(1));
  EXPECT_EQ(reportText(curve, layout, spline::platform::Resources(7)), one);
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

namespace {

// The evaluation section of a layout that lists x values, or makes them from even rows.
app::ReportLayout evaluationLayout(std::span<const double> at, std::span<const double> y,
                                   std::span<const double> dy, std::span<const double> d2y,
                                   std::span<const app::EvenRows> even, app::ReportFormat format) {
  app::ReportLayout layout{{app::Section::evaluation}, 4, true, at, y};
  layout.derivatives = true;
  layout.atDy = dy;
  layout.atD2y = d2y;
  layout.even = even;
  layout.format = format;
  return layout;
}

}  // namespace

TEST(WriteReport, EvenRowsAreTheCurveAtTheirX) {
  // Rows over many blocks (4096 rows each) and segments, on one thread and on seven: the
  // same bytes as the rows of the x values listed, with the values of evaluate,
  // evaluateSlope and evaluateSecondDerivative (each a binary search over the points).
  const std::vector<Point> points = wavyPoints(3000);
  const spline::Curve curve = curveOf(points, spline::Solver::tridiagonal);
  const spline::CubicSpline& coefficients = spline::detail::RunCurves::coefficients(curve);
  const double first = points.front().x;
  const double last = points.back().x;
  const std::vector<app::EvenRows> even{*app::gridOver(first, last, 20001),
                                        *app::everyOver(first, last, 0.125, 100000)};
  std::vector<double> x{first + 1.0};  // a listed row before the even ones
  for (const app::EvenRows& rows : even) {
    for (std::int64_t i = 0; i < rows.count; ++i) {
      x.push_back(rows.x(i));
    }
  }
  std::vector<double> y;
  std::vector<double> dy;
  std::vector<double> d2y;
  for (const double value : x) {
    y.push_back(spline::evaluate(coefficients, points, value));
    dy.push_back(spline::evaluateSlope(coefficients, points, value));
    d2y.push_back(spline::evaluateSecondDerivative(coefficients, points, value));
  }
  // The grid's last row is the last point's x; --every's last is within a step of it.
  EXPECT_EQ(x[20001], last);
  EXPECT_LE(x.back(), last);
  EXPECT_GT(x.back() + 0.125, last);
  for (const app::ReportFormat format : {app::ReportFormat::text, app::ReportFormat::json}) {
    const app::ReportLayout listed = evaluationLayout(x, y, dy, d2y, {}, format);
    const std::span<const double> one(x.data(), 1);
    const app::ReportLayout made = evaluationLayout(
        one, std::span(y).first(1), std::span(dy).first(1), std::span(d2y).first(1), even, format);
    const std::string expected = reportText(curve, listed, spline::platform::Resources(1));
    EXPECT_EQ(reportText(curve, made, spline::platform::Resources(1)), expected);
    EXPECT_EQ(reportText(curve, made, spline::platform::Resources(7)), expected);
  }
}

TEST(WriteReport, TheJsonBytesDoNotDependOnTheThreads) {
  const std::vector<Point> points = wavyPoints(20000);
  const spline::Curve curve = curveOf(points, spline::Solver::tridiagonal);
  app::ReportLayout layout{
      {app::Section::input, app::Section::coefficient, app::Section::interpolation},
      3,
      false,
      {},
      {}};
  layout.format = app::ReportFormat::json;
  const std::string one = reportText(curve, layout, spline::platform::Resources(1));
  EXPECT_TRUE(one.starts_with("{\n\"input\":{\"columns\":[\"n\",\"xn\",\"yn\"],\"rows\":[\n[0,"));
  EXPECT_TRUE(one.ends_with("]\n]}\n}\n"));
  // A line end before each row; "{\n" opens the document, "\n]},\n" ends each section but
  // the last, and "\n]}\n}\n" the last section and the document.
  EXPECT_EQ(std::count(one.begin(), one.end(), '\n'),
            (20000 + 19999 + (3 * 19999 + 1)) + 1 + 2 * 2 + 3);
  EXPECT_EQ(reportText(curve, layout, spline::platform::Resources(7)), one);
  EXPECT_EQ(reportText(curve, layout, spline::platform::Resources(7, refusingStart(3))), one);
}

namespace {

// One section of a report with --time, alone, in both formats: every x column a date, every
// other column a number. The dates are the seconds since 1970 written out by hand: 14400 s
// is 04:00, 21600 s 06:00, 28800 s 08:00, 86400.5 s the next day and half a second, -3600 s
// the hour before 1970.
struct TimeCase {
  app::Section section;
  bool derivatives;
  std::string_view text;
  std::string_view json;
};

constexpr std::array<TimeCase, app::kSectionCount + 1> kTimeCases{{
    // With a smoothing fit, each point's leverage and residual: numbers, not dates.
    {app::Section::input, false,
     "input data\nn,xn,yn,leverage,residual\n0,1970-01-01T00:00:00Z,1,0.5,0.25\n"
     "1,1970-01-01T08:00:00Z,1,0.5,0.25\n2,1970-01-01T16:00:00Z,1,0.5,0.25\n"
     "3,1970-01-02T00:00:00Z,1,0.5,0.25\n",
     "{\n\"input\":{\"columns\":[\"n\",\"xn\",\"yn\",\"leverage\",\"residual\"],"
     "\"rows\":[\n[0,\"1970-01-01T00:00:00Z\",1,0.5,0.25],\n[1,\"1970-01-01T08:00:00Z\",1,0.5,"
     "0.25],\n[2,\"1970-01-01T16:00:00Z\",1,0.5,0.25],\n[3,\"1970-01-02T00:00:00Z\",1,0.5,0.25]"
     "\n]}\n}\n"},
    {app::Section::smoothing, false,
     "smoothing\nquantity,value\nlambda,0.5\ndf,2\ngcv,0.25\nrss,0.125\nmerged,3\n",
     "{\n\"smoothing\":{\"columns\":[\"quantity\",\"value\"],\"rows\":[\n[\"lambda\",0.5],\n"
     "[\"df\",2],\n[\"gcv\",0.25],\n[\"rss\",0.125],\n[\"merged\",3]\n]}\n}\n"},
    {app::Section::coefficient, false,
     "coefficient\ny=an*(x-xn)^3+bn*(x-xn)^2+cn*(x-xn)+dn\nn,an,bn,cn,dn\n0,0,0,0,1\n1,0,0,0,1\n"
     "2,0,0,0,1\n",
     "{\n\"coefficient\":{\"formula\":\"y=an*(x-xn)^3+bn*(x-xn)^2+cn*(x-xn)+dn\",\"columns\":["
     "\"n\",\"an\",\"bn\",\"cn\",\"dn\"],\"rows\":[\n[0,0,0,0,1],\n[1,0,0,0,1],\n[2,0,0,0,1]\n]}\n}"
     "\n"},
    {app::Section::interpolation, false,
     "interpolation\nNo,xn,yn\n0,1970-01-01T00:00:00Z,1\n1,1970-01-01T04:00:00Z,1\n"
     "2,1970-01-01T08:00:00Z,1\n3,1970-01-01T12:00:00Z,1\n4,1970-01-01T16:00:00Z,1\n"
     "5,1970-01-01T20:00:00Z,1\n6,1970-01-02T00:00:00Z,1\n",
     "{\n\"interpolation\":{\"columns\":[\"No\",\"xn\",\"yn\"],\"rows\":[\n"
     "[0,\"1970-01-01T00:00:00Z\",1],\n[1,\"1970-01-01T04:00:00Z\",1],\n"
     "[2,\"1970-01-01T08:00:00Z\",1],\n[3,\"1970-01-01T12:00:00Z\",1],\n"
     "[4,\"1970-01-01T16:00:00Z\",1],\n[5,\"1970-01-01T20:00:00Z\",1],\n"
     "[6,\"1970-01-02T00:00:00Z\",1]\n]}\n}\n"},
    // The listed x, then the even rows (--grid 2).
    {app::Section::evaluation, false,
     "evaluation\nNo,x,y\n0,1969-12-31T23:00:00Z,1.5,extrapolated\n1,1970-01-01T06:00:00Z,2.5\n"
     "2,1970-01-01T00:00:00Z,1\n3,1970-01-02T00:00:00Z,1\n",
     "{\n\"evaluation\":{\"columns\":[\"No\",\"x\",\"y\",\"extrapolated\"],\"rows\":[\n"
     "[0,\"1969-12-31T23:00:00Z\",1.5,true],\n[1,\"1970-01-01T06:00:00Z\",2.5,false],\n"
     "[2,\"1970-01-01T00:00:00Z\",1,false],\n[3,\"1970-01-02T00:00:00Z\",1,false]\n]}\n}\n"},
    {app::Section::evaluation, true,
     "evaluation\nNo,x,y,dy,d2y\n0,1969-12-31T23:00:00Z,1.5,4,8,extrapolated\n"
     "1,1970-01-01T06:00:00Z,2.5,-4,-8\n2,1970-01-01T00:00:00Z,1,0,0\n"
     "3,1970-01-02T00:00:00Z,1,0,0\n",
     "{\n\"evaluation\":{\"columns\":[\"No\",\"x\",\"y\",\"dy\",\"d2y\",\"extrapolated\"],\"rows\":"
     "["
     "\n[0,\"1969-12-31T23:00:00Z\",1.5,4,8,true],\n[1,\"1970-01-01T06:00:00Z\",2.5,-4,-8,false],"
     "\n[2,\"1970-01-01T00:00:00Z\",1,0,0,false],\n[3,\"1970-01-02T00:00:00Z\",1,0,0,false]\n]}"
     "\n}\n"},
    {app::Section::integral, false,
     "integral\nNo,a,b,area\n0,1970-01-01T00:00:00Z,1970-01-02T00:00:00.5Z,86400.5\n",
     "{\n\"integral\":{\"columns\":[\"No\",\"a\",\"b\",\"area\"],\"rows\":[\n"
     "[0,\"1970-01-01T00:00:00Z\",\"1970-01-02T00:00:00.5Z\",86400.5]\n]}\n}\n"},
    {app::Section::solve, false,
     "solve\nNo,y,x\n0,1,1970-01-01T00:00:00Z,constant\n1,1,1970-01-02T00:00:00Z,constant\n",
     "{\n\"solve\":{\"columns\":[\"No\",\"y\",\"x\",\"constant\"],\"rows\":[\n"
     "[0,1,\"1970-01-01T00:00:00Z\",true],\n[1,1,\"1970-01-02T00:00:00Z\",true]\n]}\n}\n"},
    {app::Section::extrema, false, "extrema\nNo,x,y,kind\n0,1970-01-01T01:00:00Z,5,max\n",
     "{\n\"extrema\":{\"columns\":[\"No\",\"x\",\"y\",\"kind\"],\"rows\":[\n"
     "[0,\"1970-01-01T01:00:00Z\",5,\"max\"]\n]}\n}\n"},
}};

}  // namespace

// With --time, each section written alone, as text and as JSON, is the case's: an x is a
// date wherever it stands (the solve section's second column, both of the integral's
// bounds), and the rest are numbers. Every section has a case.
TEST(WriteReport, WithTimesEveryXOfEverySectionIsADate) {
  for (int s = 0; s < app::kSectionCount; ++s) {
    EXPECT_TRUE(std::any_of(
        kTimeCases.begin(), kTimeCases.end(),
        [&](const TimeCase& one) { return one.section == static_cast<app::Section>(s); }))
        << "no case for section " << s;
  }
  // A constant curve y = 1 through x = 0, 08:00, 16:00 and the next day.
  const std::vector<Point> points{{0.0, 1.0}, {28800.0, 1.0}, {57600.0, 1.0}, {86400.0, 1.0}};
  const spline::Curve curve = curveOf(points, spline::Solver::tridiagonal);
  const spline::SmoothedCurve fit{curveOf(points, spline::Solver::tridiagonal),
                                  0.5,
                                  2.0,
                                  0.25,
                                  0.125,
                                  3,
                                  0.5,
                                  0.25,
                                  {0.5, 0.5, 0.5, 0.5},
                                  {0.25, 0.25, 0.25, 0.25},
                                  nullptr};
  const std::vector<double> at{-3600.0, 21600.0};
  const std::vector<double> atY{1.5, 2.5};
  const std::vector<double> atDy{4.0, -4.0};
  const std::vector<double> atD2y{8.0, -8.0};
  const std::vector<char> beyond{1, 0};
  const std::vector<app::EvenRows> even{*app::gridOver(0.0, 86400.0, 2)};
  const std::vector<app::IntegralRow> integrals{{0.0, 86400.5, 86400.5}};
  const std::vector<app::SolveRow> solves{{{0.0, true}, 1.0}, {{86400.0, true}, 1.0}};
  const std::vector<app::ExtremumRow> extrema{{3600.0, 5.0, true}};
  for (const TimeCase& one : kTimeCases) {
    app::ReportLayout layout{{one.section}, 2, false, at, atY};
    layout.derivatives = one.derivatives;
    layout.atDy = atDy;
    layout.atD2y = atD2y;
    layout.beyond = beyond;
    layout.even = even;
    layout.integrals = integrals;
    layout.solves = solves;
    layout.extrema = extrema;
    layout.smoothing = &fit;
    layout.time = true;
    const spline::platform::Resources resources(1);
    EXPECT_EQ(reportText(curve, layout, resources), one.text);
    layout.format = app::ReportFormat::json;
    EXPECT_EQ(reportText(curve, layout, resources), one.json);
  }
}
