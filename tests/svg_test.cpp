// spline::writeSvg: the Bezier control points of each segment, and the columns a large curve
// is drawn by, read back from the picture through the map it states.

#include "spline/svg.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "plot/time_axis.hpp"
#include "plot_file.hpp"
#include "spline/curve.hpp"
#include "spline/method.hpp"

namespace {

// The affine map a picture states in its <metadata>.
struct StatedMap {
  double xLow, xHigh, yLow, yHigh, left, top, width, height;

  [[nodiscard]] double px(double x) const { return left + (x - xLow) * (width / (xHigh - xLow)); }
  [[nodiscard]] double py(double y) const { return top + (yHigh - y) * (height / (yHigh - yLow)); }
};

// The value of attribute name="..." in text from position from on.
std::string attribute(const std::string& text, const std::string& name, std::size_t from = 0) {
  const std::string key = " " + name + "=\"";
  const std::size_t start = text.find(key, from);
  EXPECT_NE(start, std::string::npos) << name;
  if (start == std::string::npos) {
    return "";
  }
  const std::size_t begin = start + key.size();
  return text.substr(begin, text.find('"', begin) - begin);
}

StatedMap statedMap(const std::string& svg) {
  const std::size_t map = svg.find("<map xmlns=\"urn:spline-report:plot\"");
  EXPECT_NE(map, std::string::npos);
  const auto number = [&](const char* name) {
    return std::strtod(attribute(svg, name, map).c_str(), nullptr);
  };
  return {number("x-low"), number("x-high"), number("y-low"), number("y-high"),
          number("left"),  number("top"),    number("width"), number("height")};
}

// The numbers of the curve's path, in order: "M x,y C x,y x,y x,y ..." without its letters.
std::vector<double> curvePathNumbers(const std::string& svg, const std::string& id = "curve") {
  const std::size_t path = svg.find("<path id=\"" + id + "\"");
  EXPECT_NE(path, std::string::npos);
  std::string d = attribute(svg, "d", path);
  std::replace_if(
      d.begin(), d.end(), [](char c) { return c == ',' || c == 'M' || c == 'C' || c == 'L'; }, ' ');
  std::istringstream in(d);
  std::vector<double> numbers;
  for (double v = 0.0; in >> v;) {
    numbers.push_back(v);
  }
  return numbers;
}

// A pixel coordinate as written: to a hundredth, so within half of one of the exact value
// (and a little for the rounding of the map itself).
constexpr double kWritten = 0.005 + 1e-9;

struct BezierCase {
  const char* name;
  std::vector<double> x, y, slopes;  // a Hermite curve through the points of a polynomial
  // The control points' y of each segment, P0 P1 P2 P3, worked out by hand from the
  // polynomial: for y = x^3 on [x0, x0 + h], P1 = x0^3 + x0^2 h and P2 = x0^3 + 2 x0^2 h +
  // x0 h^2 (a Bezier curve's controls from the value and slope at each end); for y = x^2,
  // P1 = x0^2 + (2/3) x0 h and P2 = x0^2 + (4/3) x0 h + h^2 / 3.
  std::vector<std::vector<double>> controlY;
};

// Checks that the path id of svg is, segment by segment, the Bezier curve of case c.
void expectBeziersOf(const std::string& svg, const std::string& id, const BezierCase& c) {
  const StatedMap map = statedMap(svg);
  const std::vector<double> numbers = curvePathNumbers(svg, id);
  ASSERT_EQ(numbers.size(), 2 + 6 * (c.x.size() - 1)) << c.name;
  EXPECT_NEAR(numbers[0], map.px(c.x[0]), kWritten) << c.name;
  EXPECT_NEAR(numbers[1], map.py(c.y[0]), kWritten) << c.name;
  for (std::size_t k = 0; k + 1 < c.x.size(); ++k) {
    const double x0 = c.x[k];
    const double h = c.x[k + 1] - x0;
    const std::vector<double> controlX{x0 + h / 3.0, x0 + 2.0 * h / 3.0, c.x[k + 1]};
    for (std::size_t i = 0; i < 3; ++i) {
      const std::size_t at = 2 + 6 * k + 2 * i;
      EXPECT_NEAR(numbers[at], map.px(controlX[i]), kWritten) << c.name << " segment " << k;
      // Hermite coefficients of a polynomial are its own up to rounding: a few ulps of
      // values near 30, far below a pixel's hundredth.
      EXPECT_NEAR(numbers[at + 1], map.py(c.controlY[k][i + 1]), kWritten)
          << c.name << " segment " << k << " control " << i + 1;
    }
  }
}

const std::vector<BezierCase>& bezierCases() {
  static const std::vector<BezierCase> cases{
      {"cubic",
       {-1.0, 0.0, 0.5, 2.0},
       {-1.0, 0.0, 0.125, 8.0},
       {3.0, 0.0, 0.75, 12.0},
       {{-1.0, 0.0, 0.0, 0.0}, {0.0, 0.0, 0.0, 0.125}, {0.125, 0.5, 2.0, 8.0}}},
      {"square",
       {1.0, 4.0, 5.5},
       {1.0, 16.0, 30.25},
       {2.0, 8.0, 11.0},
       // [1, 4]: 1 + 2, 1 + 4 + 3; [4, 5.5]: 16 + 4, 16 + 8 + 0.75
       {{1.0, 3.0, 8.0, 16.0}, {16.0, 20.0, 24.75, 30.25}}},
  };
  return cases;
}

TEST(Svg, EachSegmentIsTheBezierOfItsCubic) {
  for (const BezierCase& c : bezierCases()) {
    const spline::Curve curve(c.x, c.y, spline::Method::hermite(c.slopes));
    expectBeziersOf(spline::svgText(curve, {}), "curve", c);
  }
}

// A picture of layers: both curves exact Beziers by the one map, the band's corners and each
// set's dots where they are, the axes over all of them, and the legend naming each layer.
TEST(Svg, APictureOfLayersDrawsEachWhereItIs) {
  const BezierCase& cubic = bezierCases()[0];   // x from -1 to 2, y from -1 to 8
  const BezierCase& square = bezierCases()[1];  // x from 1 to 5.5, y from 1 to 30.25
  const spline::Curve first(cubic.x, cubic.y, spline::Method::hermite(cubic.slopes));
  const spline::Curve second(square.x, square.y, spline::Method::hermite(square.slopes));
  const std::vector<spline::Point> data{{-3.0, 2.0}, {0.0, -4.0}};
  const std::vector<spline::Point> more{{5.0, 1.0}};
  spline::SvgLayers layers;
  layers.curves = {{&first, "a <cubic>", ""}, {&second, "a square & more", "#123456"}};
  layers.points = {{data, "data", ""}, {more, "\"more\"", ""}};
  layers.bands = {{{0.0, 1.0, 6.0}, {-2.0, 0.0, 20.0}, {1.0, 3.0, 40.0}, "band", ""}};
  const std::string svg = spline::svgText(layers, {});
  const StatedMap map = statedMap(svg);
  // x over the curves and the points, -3 to 6, drawn 10 pixels inside the plot's 696 on
  // each side: 9 * 10 / 676 to spare on each; y over everything, -4 to 40, a twentieth of
  // the span, 2.2, to spare on each side.
  EXPECT_NEAR(map.xLow, -3.0 - 90.0 / 676.0, 1e-12);
  EXPECT_NEAR(map.xHigh, 6.0 + 90.0 / 676.0, 1e-12);
  EXPECT_EQ(map.width, 696.0);
  EXPECT_NEAR(map.yLow, -6.2, 1e-12);
  EXPECT_NEAR(map.yHigh, 42.2, 1e-12);
  expectBeziersOf(svg, "curve", cubic);
  expectBeziersOf(svg, "curve-2", square);
  EXPECT_NE(svg.find("<path id=\"curve-2\" fill=\"none\" stroke=\"#123456\""), std::string::npos);
  // The band: along its upper line, then back along its lower.
  const std::size_t band = svg.find("<path id=\"band-1\"");
  ASSERT_NE(band, std::string::npos);
  EXPECT_LT(band, svg.find("<path id=\"curve\""));  // beneath the curves
  std::string d = attribute(svg, "d", band);
  std::replace_if(
      d.begin(), d.end(), [](char c) { return c == ',' || c == 'M' || c == 'L' || c == 'Z'; }, ' ');
  std::istringstream in(d);
  const std::vector<std::pair<double, double>> corners{{0.0, 1.0},  {1.0, 3.0}, {6.0, 40.0},
                                                       {6.0, 20.0}, {1.0, 0.0}, {0.0, -2.0}};
  for (const auto& [x, y] : corners) {
    double px = 0.0;
    double py = 0.0;
    ASSERT_TRUE(in >> px >> py) << d;
    EXPECT_NEAR(px, map.px(x), kWritten) << x << ' ' << y;
    EXPECT_NEAR(py, map.py(y), kWritten) << x << ' ' << y;
  }
  double extra = 0.0;
  EXPECT_FALSE(in >> extra) << d;
  for (const auto& [group, points] : {std::pair{"points", data}, std::pair{"points-2", more}}) {
    std::size_t from = svg.find(std::string("<g id=\"") + group + "\"");
    ASSERT_NE(from, std::string::npos) << group;
    for (const spline::Point& p : points) {
      from = svg.find("<circle", from + 1);
      EXPECT_NEAR(std::strtod(attribute(svg, "cx", from).c_str(), nullptr), map.px(p.x), kWritten);
      EXPECT_NEAR(std::strtod(attribute(svg, "cy", from).c_str(), nullptr), map.py(p.y), kWritten);
    }
    EXPECT_GT(svg.find("<circle", from + 1), svg.find("</g>", from)) << group;
  }
  const std::size_t legend = svg.find("<g id=\"legend\"");
  ASSERT_NE(legend, std::string::npos);
  std::size_t from = legend;
  for (const char* name :
       {"a &lt;cubic&gt;", "a square &amp; more", "band", "data", "&quot;more&quot;"}) {
    const std::size_t at = svg.find(std::string(">") + name + "</text>", legend);
    EXPECT_NE(at, std::string::npos) << name;
    EXPECT_GT(at, from) << name << " in the legend's order";
    from = at;
  }
}

TEST(Svg, RefusesLayersItCannotDraw) {
  const spline::Curve curve(std::vector<double>{0.0, 1.0, 2.0, 3.0},
                            std::vector<double>{0.0, 1.0, 0.0, 1.0});
  const std::vector<spline::Point> notFinite{{0.5, std::numeric_limits<double>::infinity()}};
  const auto refused = [&](const spline::SvgLayers& layers) {
    EXPECT_THROW((void)spline::svgText(layers, {}), std::invalid_argument);
  };
  refused({});                             // no curve
  refused({{{nullptr, "", ""}}, {}, {}});  // a null one
  refused({{{&curve, "", ""}, {nullptr, "", ""}}, {}, {}});
  refused({{{&curve, "", ""}}, {{notFinite, "", ""}}, {}});
  refused({{{&curve, "", ""}}, {}, {{{0.0, 1.0}, {0.0}, {1.0, 2.0}, "", ""}}});  // lengths
  refused({{{&curve, "", ""}}, {}, {{{0.0, 1.0}, {0.0, std::nan("")}, {1.0, 2.0}, "", ""}}});
  EXPECT_NO_THROW((void)spline::svgText(
      spline::SvgLayers{{{&curve, "", ""}}, {}, {{{0.0, 1.0}, {0.0, 0.5}, {1.0, 2.0}, "", ""}}},
      {}));
}

// A random walk of n points with uneven gaps, as bench/make_points writes them.
spline::Curve walk(int n) {
  std::uint64_t state = 0x853C49E6748FEA9BULL;
  const auto uniform = [&] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state >> 11) * 0x1p-53;
  };
  std::vector<double> x;
  std::vector<double> y;
  double px = 0.0;
  double py = 0.0;
  double slope = 0.0;
  for (int i = 0; i < n; ++i) {
    x.push_back(px);
    y.push_back(py);
    px += 0.05 + uniform();
    slope += (uniform() - 0.5) * 2.0;
    py += slope * 0.1;
  }
  return spline::Curve(x, y);
}

TEST(Svg, ALargeCurveIsDrawnAsEachColumnsLeastAndGreatestValue) {
  const spline::Curve curve = walk(12000);
  spline::SvgOptions options;
  options.width = 400;  // a plot 296 pixels wide: 40 segments to a column
  const std::string svg = spline::svgText(curve, options);
  EXPECT_NE(svg.find("segments=\"columns\""), std::string::npos);
  EXPECT_EQ(svg.find("<g id=\"points\""), std::string::npos);
  EXPECT_NE(svg.find("12000 points: each pixel column drawn"), std::string::npos);
  const StatedMap map = statedMap(svg);
  const std::vector<double> numbers = curvePathNumbers(svg);
  // Two places per column: (cx, one end of its range), (cx, the other).
  ASSERT_EQ(numbers.size() % 4, 0U);
  const std::size_t columns = numbers.size() / 4;
  // The curve spans the plot but for 10 pixels on each side: the columns it covers whole,
  // and a part of one at each end.
  EXPECT_GE(columns, static_cast<std::size_t>(map.width) - 20);
  EXPECT_LE(columns, static_cast<std::size_t>(map.width) - 18);
  const double xPerPixel = (map.xHigh - map.xLow) / map.width;
  for (std::size_t j = 0; j < columns; ++j) {
    const double cx = numbers[4 * j];
    ASSERT_EQ(cx, numbers[4 * j + 2]);
    const double top = std::min(numbers[4 * j + 1], numbers[4 * j + 3]);
    const double bottom = std::max(numbers[4 * j + 1], numbers[4 * j + 3]);
    // The column's x, from its centre: [xLow + (cx - 0.5 - left) w, ... + w].
    const double start = map.xLow + (cx - 0.5 - map.left) * xPerPixel;
    const double a = std::max(curve.xMin(), start);
    const double b = std::min(curve.xMax(), start + xPerPixel);
    // A fine sample of the curve over the column, 4000 values (100 to a segment).
    double sampleTop = map.py(curve.value(a));
    double sampleBottom = sampleTop;
    constexpr int kSamples = 4000;
    for (int i = 1; i <= kSamples; ++i) {
      const double x = std::min(b, a + (b - a) * i / kSamples);
      const double py = map.py(curve.value(x));
      sampleTop = std::min(sampleTop, py);
      sampleBottom = std::max(sampleBottom, py);
    }
    // Every sample is within the column's range as written; the range reaches no further
    // than the samples but for what falls between them (a cubic's turn between samples a
    // hundredth of a segment apart moves it far less than a tenth of a pixel).
    EXPECT_LE(top, sampleTop + kWritten) << "column " << j;
    EXPECT_GE(bottom, sampleBottom - kWritten) << "column " << j;
    EXPECT_GE(top, sampleTop - 0.1) << "column " << j;
    EXPECT_LE(bottom, sampleBottom + 0.1) << "column " << j;
  }
}

TEST(Svg, TheMarksOfTheOptionsAreDrawnWhereTheyAre) {
  // y = x^2 through four points; the at value 2.5 is 6.25, the root of y = 4 is 2, and the
  // parabola turns inside the segment [-0.5, 1]: one minimum, at (0, 0).
  const std::vector<double> x{-2.0, -0.5, 1.0, 3.0};
  const std::vector<double> y{4.0, 0.25, 1.0, 9.0};
  const std::vector<double> slopes{-4.0, -1.0, 2.0, 6.0};
  const spline::Curve curve(x, y, spline::Method::hermite(slopes));
  spline::SvgOptions options;
  options.at = {2.5};
  options.roots = {{2.0, 4.0}};
  options.extrema = true;
  options.title = "a <parabola> & more";
  const std::string svg = spline::svgText(curve, options);
  const StatedMap map = statedMap(svg);
  EXPECT_NE(svg.find("<title>a &lt;parabola&gt; &amp; more</title>"), std::string::npos);
  EXPECT_NE(svg.find("<g id=\"legend\""), std::string::npos);
  const auto near = [](const std::string& text, double expected) {
    return std::abs(std::strtod(text.c_str(), nullptr) - expected) <= kWritten;
  };
  const std::size_t at = svg.find("<g id=\"at\"");
  ASSERT_NE(at, std::string::npos);
  EXPECT_TRUE(near(attribute(svg, "x", at), map.px(2.5) - 4.0));
  EXPECT_TRUE(near(attribute(svg, "y", at), map.py(6.25) - 4.0));
  const std::size_t points = svg.find("<g id=\"points\"");
  ASSERT_NE(points, std::string::npos);
  std::size_t from = points;
  for (std::size_t i = 0; i < x.size(); ++i) {
    from = svg.find("<circle", from + 1);
    EXPECT_TRUE(near(attribute(svg, "cx", from), map.px(x[i]))) << i;
    EXPECT_TRUE(near(attribute(svg, "cy", from), map.py(y[i]))) << i;
  }
  for (const auto& [group, px, py] : {std::tuple{"roots", map.px(2.0), map.py(4.0)},
                                      std::tuple{"extrema", map.px(0.0), map.py(0.0)}}) {
    const std::size_t start = svg.find(std::string("<g id=\"") + group + "\"");
    ASSERT_NE(start, std::string::npos) << group;
    const std::string d = attribute(svg, "d", start);
    const std::size_t comma = d.find(',');
    EXPECT_TRUE(near(d.substr(1, comma - 1), px)) << group << ": " << d;
    EXPECT_TRUE(near(d.substr(comma + 1), py)) << group << ": " << d;
    const std::size_t second = svg.find("<path d=\"M", svg.find("<path d=\"M", start) + 1);
    EXPECT_GT(second, svg.find("</g>", start)) << group << " has one mark";
  }
}

TEST(Svg, RefusesAPictureSmallerThanItsMargins) {
  const spline::Curve curve(std::vector<double>{0.0, 1.0, 2.0, 3.0},
                            std::vector<double>{0.0, 1.0, 0.0, 1.0});
  spline::SvgOptions options;
  options.width = 100;
  EXPECT_THROW((void)spline::svgText(curve, options), std::invalid_argument);
  spline::Curve moved(curve);
  const spline::Curve taken(std::move(moved));
  EXPECT_THROW((void)spline::svgText(moved, {}),
               std::invalid_argument);  // NOLINT(bugprone-use-after-move)
  std::ostringstream out;
  spline::writeSvg(taken, {}, out);
  EXPECT_EQ(out.str(), spline::svgText(curve, {}));
}

// An axis of dates: ticks at whole steps of time since 1970-01-01T00:00:00Z, at most six,
// labelled without the time at midnight and without the seconds at whole minutes. The
// seconds by hand: 2020-01-13 is day 18274 since 1970, 1578873600 s.
TEST(Svg, AnAxisOfDatesHasTicksAtWholeTimes) {
  spline::SvgOptions options;
  spline::useTimeAxis(options);
  constexpr double kJan13 = 1578873600.0;
  const struct {
    double low, high;
    std::vector<std::string> labels;
  } cases[] = {
      // A week of hourly readings: every two days, the even days since 1970.
      {kJan13, kJan13 + 167 * 3600.0, {"2020-01-13", "2020-01-15", "2020-01-17", "2020-01-19"}},
      // Ten hours from 00:30: every two hours.
      {kJan13 + 1800.0,
       kJan13 + 1800.0 + 36000.0,
       {"2020-01-13T02:00Z", "2020-01-13T04:00Z", "2020-01-13T06:00Z", "2020-01-13T08:00Z",
        "2020-01-13T10:00Z"}},
      // Half a second: every tenth.
      {kJan13,
       kJan13 + 0.5,
       {"2020-01-13", "2020-01-13T00:00:00.1Z", "2020-01-13T00:00:00.2Z", "2020-01-13T00:00:00.3Z",
        "2020-01-13T00:00:00.4Z", "2020-01-13T00:00:00.5Z"}},
      // 1310 days: every 250 days, days 18500 to 19500 since 1970 (the dates here and below
      // from Python's datetime).
      {kJan13,
       kJan13 + 1310 * 86400.0,
       {"2020-08-26", "2021-05-03", "2022-01-08", "2022-09-15", "2023-05-23"}},
      // A year before 1970: every 100 days.
      {-365 * 86400.0, 0.0, {"1969-03-07", "1969-06-15", "1969-09-23", "1970-01-01"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> labels;
    for (const double x : options.xTicks(c.low, c.high)) {
      labels.push_back(options.xLabel(x));
    }
    EXPECT_EQ(labels, c.labels) << c.low;
  }
}

// A date axis's ticks fall on the calendar, as Python's datetime places them (the seconds of
// each range, the weekdays and the parity of the days since 1970 from it): the finest of
// the steps that gives at most the ticks asked for, labelled as briefly as the ticks are
// told apart, with what they share (the year, the date) under the first that has it.
TEST(Svg, ADateAxisHasItsTicksOnTheCalendar) {
  spline::SvgOptions options;
  spline::useTimeAxis(options);
  const struct {
    double low, high;
    int most;
    std::vector<std::string> labels;
  } cases[] = {
      // 1949-01-01 to 1960-12-01: twelve years, every second one.
      {-662688000, -286675200, 7, {"1950", "1952", "1954", "1956", "1958", "1960"}},
      // 2019-11-20 to 2020-06-10: each month's first day.
      {1574208000,
       1591747200,
       8,
       {"2019-12", "2020-01", "2020-02", "2020-03", "2020-04", "2020-05", "2020-06"}},
      // 2019-12-28 to 2020-01-05: nine days, every second one (the even days since 1970),
      // the year under the first of each.
      {1577491200, 1578182400, 8, {"Dec 28\n2019", "Dec 30", "Jan 01\n2020", "Jan 03", "Jan 05"}},
      // 2020-01-01 to 2020-02-20: the Mondays.
      {1577836800,
       1582156800,
       8,
       {"Jan 06\n2020", "Jan 13", "Jan 20", "Jan 27", "Feb 03", "Feb 10", "Feb 17"}},
      // 2020-01-14T22:30 to 2020-01-15T09:00: every second hour, the date under the first.
      {1579041000, 1579078800, 8, {"00:00\n2020-01-15", "02:00", "04:00", "06:00", "08:00"}},
      // Less than three seconds, from 2020-01-13T00:00:00 (1578873600): steps of 1, 2 or 5
      // tenths, the date under the first tick of each day. 0.93 s had its one tick at 0;
      // 2.5 s, its whole seconds in full ISO 8601, which ran into each other.
      {1578873600,
       1578873600.93,
       7,
       {"00:00:00.0\n2020-01-13", "00:00:00.2", "00:00:00.4", "00:00:00.6", "00:00:00.8"}},
      {1578873600,
       1578873602.5,
       7,
       {"00:00:00.0\n2020-01-13", "00:00:00.5", "00:00:01.0", "00:00:01.5", "00:00:02.0",
        "00:00:02.5"}},
      // The years 0000 to 0099, the axis a month longer before the first (its inset), and
      // 9900 to a month past 9999-12-31: every twentieth year, as the calendar's years reach
      // (they fell back to days counted from 1970, at -0002-09-16, 0026-02-01, ...). 0000-01-01
      // is 719528 days before 1970-01-01 (Python's ordinal of 1970-01-01, 719163, and the 366
      // days of the year 0 before 0001-01-01, its ordinal 1), -62167219200 s.
      {-62167219200.0 - 30 * 86400.0, -59042995200, 7, {"0000", "0020", "0040", "0060", "0080"}},
      {250246627200, 253404806400, 7, {"9900", "9920", "9940", "9960", "9980"}},
      // A second across midnight.
      {1578873600 + 86399.5,
       1578873600 + 86400.5,
       8,
       {"23:59:59.6\n2020-01-13", "23:59:59.8", "00:00:00.0\n2020-01-14", "00:00:00.2",
        "00:00:00.4"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> labels;
    for (const spline::SvgTick& tick : options.xTickLabels(c.low, c.high, c.most)) {
      labels.push_back(tick.label);
    }
    EXPECT_EQ(labels, c.labels) << c.low;
  }
}

// The title is character data of XML whatever the input's name holds: its markup characters
// as entities, UTF-8 as it is, and a byte that is no character (a control character, or
// one of no UTF-8 sequence: a lone 0xE9 of Latin-1, a cut or overlong sequence) as \xNN.
TEST(Svg, TheTitleIsAlwaysCharacterData) {
  const spline::Curve curve(std::vector<spline::Point>{{0, 0}, {1, 1}, {2, 0}, {3, 1}});
  spline::SvgOptions options;
  options.title = "caf\xC3\xA9 \xE2\x82\xAC & <x> \"q\" lat\xE9n \x01 cut\xE2\x82 over\xC0\xAF";
  const std::string svg = spline::svgText(curve, options);
  EXPECT_NE(svg.find("<title>caf\xC3\xA9 \xE2\x82\xAC &amp; &lt;x&gt; &quot;q&quot; lat\\xe9n "
                     "\\x01 cut\\xe2\\x82 over\\xc0\\xaf</title>"),
            std::string::npos)
      << svg.substr(0, 400);
}

}  // namespace

namespace {

// The text of each <text> element of class cls, in order.
std::vector<std::string> textsOf(const std::string& svg, const std::string& cls) {
  std::vector<std::string> texts;
  const std::string key = "<text class=\"" + cls + "\"";
  for (std::size_t at = svg.find(key); at != std::string::npos; at = svg.find(key, at + 1)) {
    const std::size_t begin = svg.find('>', at) + 1;
    texts.push_back(svg.substr(begin, svg.find("</text>", begin) - begin));
  }
  return texts;
}

// On log axes y = x^2 is the straight line log y = 2 log x: the Hermite curve of x^2 (its
// own cubic) is drawn as pieces whose control points all lie on that line, as the map the
// picture states it (with log10 of the C library here, independent of the writer's), with
// ticks at the powers of ten, labelled as the report writes numbers (%g with at least three
// digits of exponent).
TEST(Svg, OnLogAxesEachValueIsDrawnAtItsLogarithm) {
  const std::vector<double> x{1.0, 10.0, 100.0, 1000.0};
  const std::vector<double> y{1.0, 100.0, 1e4, 1e6};
  const std::vector<double> slopes{2.0, 20.0, 200.0, 2000.0};
  const spline::Curve curve(x, y, spline::Method::hermite(slopes));
  spline::SvgOptions options;
  options.logX = true;
  options.logY = true;
  const std::string svg = spline::svgText(curve, options);
  EXPECT_NE(svg.find(" x-scale=\"log\" y-scale=\"log\"/>"), std::string::npos);
  const StatedMap map = statedMap(svg);
  const auto px = [&](double v) {
    return map.left + (std::log10(v) - std::log10(map.xLow)) *
                          (map.width / (std::log10(map.xHigh) - std::log10(map.xLow)));
  };
  const auto py = [&](double v) {
    return map.top + (std::log10(map.yHigh) - std::log10(v)) *
                         (map.height / (std::log10(map.yHigh) - std::log10(map.yLow)));
  };
  // y from 1 to 10^6: six decades, a twentieth (0.3) to spare; x from 1 to 1000 drawn 10
  // pixels inside the plot's 696 on each side.
  EXPECT_NEAR(std::log10(map.yLow), -0.3, 1e-12);
  EXPECT_NEAR(std::log10(map.yHigh), 6.3, 1e-12);
  EXPECT_NEAR(px(1.0), map.left + 10.0, 1e-9);
  EXPECT_NEAR(px(1000.0), map.left + map.width - 10.0, 1e-9);
  const std::vector<double> numbers = curvePathNumbers(svg);
  ASSERT_GE(numbers.size(), 2 + 6 * 3U);
  ASSERT_EQ(numbers.size() % 2, 0U);
  // The line through (px(1), py(1)) and (px(1000), py(10^6)).
  const double slope = (py(1e6) - py(1.0)) / (px(1000.0) - px(1.0));
  for (std::size_t i = 0; i < numbers.size(); i += 2) {
    EXPECT_NEAR(numbers[i + 1], py(1.0) + slope * (numbers[i] - px(1.0)), 0.02) << i;
  }
  EXPECT_NEAR(numbers.front(), px(1.0), kWritten);
  EXPECT_NEAR(numbers[numbers.size() - 2], px(1000.0), kWritten);
  EXPECT_EQ(textsOf(svg, "y-label"),
            (std::vector<std::string>{"1", "10", "100", "1000", "10000", "100000", "1e+006"}));
  EXPECT_EQ(textsOf(svg, "x-label"), (std::vector<std::string>{"1", "10", "100", "1000"}));
  // The dots at the points' logarithms.
  std::size_t from = svg.find("<g id=\"points\"");
  for (std::size_t i = 0; i < x.size(); ++i) {
    from = svg.find("<circle", from + 1);
    EXPECT_NEAR(std::strtod(attribute(svg, "cx", from).c_str(), nullptr), px(x[i]), kWritten);
    EXPECT_NEAR(std::strtod(attribute(svg, "cy", from).c_str(), nullptr), py(y[i]), kWritten);
  }
}

// A log axis of less than three decades has its ticks at 1, 2 and 5 times the powers of ten;
// a value at or below 0 has no place on it, and is refused.
TEST(Svg, ALogAxisOfFewDecadesAndItsRefusals) {
  const spline::Curve curve(std::vector<double>{0.0, 1.0, 2.0, 3.0},
                            std::vector<double>{3.0, 40.0, 150.0, 90.0});
  spline::SvgOptions options;
  options.logY = true;
  EXPECT_EQ(textsOf(spline::svgText(curve, options), "y-label"),
            (std::vector<std::string>{"5", "10", "20", "50", "100"}));
  options.logX = true;  // x = 0 has no place
  try {
    (void)spline::svgText(curve, options);
    ADD_FAILURE() << "a log x axis through 0 was drawn";
  } catch (const std::invalid_argument& error) {
    EXPECT_STREQ(error.what(),
                 "the picture's log x axis has no place for 0: every value it shows must be "
                 "above 0");
  }
  const spline::Curve below(std::vector<double>{1.0, 2.0, 3.0, 4.0},
                            std::vector<double>{3.0, -0.5, 1.0, 2.0});
  options.logX = false;
  EXPECT_THROW((void)spline::svgText(below, options), std::invalid_argument);
}

// The pieces of a path, each its start and its one or three further points (a line or a
// Bezier curve), in the picture's pixels.
std::vector<std::vector<std::pair<double, double>>> pathPieces(const std::string& svg,
                                                               const std::string& id) {
  const std::size_t path = svg.find("<path id=\"" + id + "\"");
  EXPECT_NE(path, std::string::npos);
  std::istringstream in(attribute(svg, "d", path));
  std::vector<std::vector<std::pair<double, double>>> pieces;
  std::pair<double, double> at{0.0, 0.0};
  char command = 0;
  while (in >> std::ws && in.peek() != EOF) {
    if (std::isalpha(in.peek()) != 0) {
      in >> command;
    }
    const std::size_t count = command == 'C' ? 3 : 1;
    std::vector<std::pair<double, double>> piece{at};
    for (std::size_t i = 0; i < count; ++i) {
      char comma = 0;
      double x = 0.0;
      double y = 0.0;
      in >> x >> comma >> y;
      piece.emplace_back(x, y);
    }
    at = piece.back();
    if (command != 'M') {
      pieces.push_back(piece);
    }
  }
  return pieces;
}

// On a log axis the curve is where its values are, even where their logarithm turns sharply:
// a line from 0.001 to 1000 rises five decades within its first hundredth, which one cubic
// per 6 pixels could not follow (its control point was thousands of pixels above the plot).
// Each piece, at eight places along it, is within half a pixel of the logarithm of the
// curve over half a pixel either side.
TEST(Svg, OnALogAxisTheCurveFollowsASharpTurnOfItsLogarithm) {
  const std::vector<double> x{0.0, 1.0, 2.0, 3.0};
  const std::vector<double> y{1e-3, 1e3, 1.0, 2.0};
  const spline::Curve curve(x, y, spline::Method::linear());
  spline::SvgOptions options;
  options.logY = true;
  const std::string svg = spline::svgText(curve, options);
  const StatedMap map = statedMap(svg);
  const auto value = [&](double at) {  // the line's value, by segment
    const std::size_t k = at < 1.0 ? 0 : at < 2.0 ? 1 : 2;
    return y[k] + (y[k + 1] - y[k]) * ((at - x[k]) / (x[k + 1] - x[k]));
  };
  const auto py = [&](double v) {
    return map.top + (std::log10(map.yHigh) - std::log10(v)) *
                         (map.height / (std::log10(map.yHigh) - std::log10(map.yLow)));
  };
  const auto xOf = [&](double px) {
    return std::clamp(map.xLow + (px - map.left) * ((map.xHigh - map.xLow) / map.width), 0.0, 3.0);
  };
  const auto pieces = pathPieces(svg, "curve");
  ASSERT_FALSE(pieces.empty());
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const auto& p = pieces[i];
    for (int j = 0; j <= 8; ++j) {
      const double u = j / 8.0;
      double bx = p[0].first + u * (p.back().first - p[0].first);
      double by = p[0].second + u * (p.back().second - p[0].second);
      if (p.size() == 4) {
        const double a = (1 - u) * (1 - u) * (1 - u);
        const double b = 3 * (1 - u) * (1 - u) * u;
        const double c = 3 * (1 - u) * u * u;
        const double d = u * u * u;
        bx = a * p[0].first + b * p[1].first + c * p[2].first + d * p[3].first;
        by = a * p[0].second + b * p[1].second + c * p[2].second + d * p[3].second;
      }
      // The logarithm is monotone on each segment: its least and greatest pixel over
      // [bx - 0.5, bx + 0.5] are at the ends, or at the knot x = 1 or 2 within.
      const double from = xOf(bx - 0.5);
      const double to = xOf(bx + 0.5);
      std::vector<double> near{py(value(from)), py(value(to))};
      for (const double knot : x) {
        if (knot > from && knot < to) {
          near.push_back(py(curve.value(knot)));
        }
      }
      EXPECT_GE(by, *std::min_element(near.begin(), near.end()) - 0.5)
          << "piece " << i << " at " << u << ": x = " << xOf(bx);
      EXPECT_LE(by, *std::max_element(near.begin(), near.end()) + 0.5)
          << "piece " << i << " at " << u << ": x = " << xOf(bx);
    }
  }
}

// A log axis of more decades than fit has its ticks at every second, fifth, tenth... power
// of ten, those whose exponent that divides (1, 100, 10^4; 1, 10^5, 10^10), not every so
// many from the first (0.001, 0.1, 10; 10^-4, 10, 10^6).
TEST(Svg, ALogAxisOfManyDecadesHasTicksAtRoundPowers) {
  const struct {
    double highest;
    std::vector<std::string> labels;
  } cases[] = {
      // 10^-3 to 10^10, a twentieth to spare: 14 decades for 7 ticks, every second.
      {1e10, {"0.01", "1", "100", "10000", "1e+006", "1e+008", "1e+010"}},
      // 10^-3 to 10^27: 33 decades, every fifth.
      {1e27, {"1", "100000", "1e+010", "1e+015", "1e+020", "1e+025"}},
  };
  for (const auto& c : cases) {
    const spline::Curve curve(std::vector<double>{1.0, 2.0, 3.0, 4.0},
                              std::vector<double>{1e-3, 0.1, 1e3, c.highest},
                              spline::Method::linear());
    spline::SvgOptions options;
    options.logY = true;
    EXPECT_EQ(textsOf(spline::svgText(curve, options), "y-label"), c.labels) << c.highest;
  }
}

// A log axis over values from 1e-300 to 1e300 keeps within the doubles: its twentieth to
// spare (30 decades), or its 10 pixels of inset (9 decades), would reach 1e-330 and 1e309,
// which are 0 and infinity, where the axis had no ticks and its map said "inf".
TEST(Svg, ALogAxisOfNearlyAllTheDoublesKeepsWithinThem) {
  const std::vector<double> wide{1e-300, 1e-100, 1.0, 1e300};
  const std::vector<double> even{1.0, 2.0, 3.0, 4.0};
  for (const bool onX : {true, false}) {
    const spline::Curve curve(onX ? wide : even, onX ? even : wide, spline::Method::linear());
    spline::SvgOptions options;
    options.logX = onX;
    options.logY = !onX;
    const std::string svg = spline::svgText(curve, options);
    const StatedMap map = statedMap(svg);
    const double low = onX ? map.xLow : map.yLow;
    const double high = onX ? map.xHigh : map.yHigh;
    EXPECT_GE(low, std::numeric_limits<double>::min()) << onX;
    EXPECT_LE(low, 1e-300) << onX;
    EXPECT_LE(high, std::numeric_limits<double>::max()) << onX;
    EXPECT_GE(high, 1e300) << onX;
    EXPECT_GE(textsOf(svg, onX ? "x-label" : "y-label").size(), 3U) << onX;
    if (onX) {  // the dots at the ends inside the frame
      const auto px = [&](double v) {
        return map.left + (std::log10(v) - std::log10(map.xLow)) *
                              (map.width / (std::log10(map.xHigh) - std::log10(map.xLow)));
      };
      EXPECT_GE(px(1e-300), map.left + 5.0);
      EXPECT_LE(px(1e300), map.left + map.width - 5.0);
    }
  }
}

// Points a few units of their last place apart have no room for the 10 pixels of inset
// between them (x - inset rounds back to x), and were drawn on the frame, half their dots
// outside it: the axis reaches at least one double beyond each end, so the dots are whole.
TEST(Svg, PointsAFewUnitsOfTheLastPlaceApartAreInsideTheFrame) {
  const double u = std::numeric_limits<double>::epsilon();
  const spline::Curve curve(std::vector<double>{1.0, 1.0 + 2 * u, 1.0 + 4 * u, 1.0 + 7 * u},
                            std::vector<double>{1.0, 2.0, 0.0, 3.0}, spline::Method::linear());
  const StatedMap map = statedMap(spline::svgText(curve, {}));
  EXPECT_GE(map.px(1.0), map.left + 3.0);
  EXPECT_LE(map.px(1.0 + 7 * u), map.left + map.width - 3.0);
}

// Ticks whose %g labels would be one text (1, 1, 1 on an axis from 1 to 1 + 7 units of the
// last place; 1.6e+09 along seconds since 1970 read as numbers, 1e+06 along values from a
// million to a million and 1.5) are labelled each by its shortest exact form, as the
// report's --exact writes it; other axes keep the %g form.
TEST(Svg, TicksATinyStepApartHaveLabelsOfTheirOwn) {
  const double u = std::numeric_limits<double>::epsilon();
  const spline::Curve narrow(std::vector<double>{1.0, 1.0 + 2 * u, 1.0 + 4 * u, 1.0 + 7 * u},
                             std::vector<double>{1.0, 2.0, 0.0, 3.0}, spline::Method::linear());
  const spline::Curve seconds(std::vector<double>{1.6e9, 1.6e9 + 30, 1.6e9 + 60, 1.6e9 + 100},
                              std::vector<double>{1e6, 1e6 + 0.5, 1e6 + 1.5, 1e6 + 1},
                              spline::Method::linear());
  for (const auto& [curve, axis] : {std::pair{&narrow, "x-label"}, std::pair{&seconds, "x-label"},
                                    std::pair{&seconds, "y-label"}}) {
    const std::vector<std::string> labels = textsOf(spline::svgText(*curve, {}), axis);
    ASSERT_GE(labels.size(), 3U) << axis;
    // Each label reads back as its tick, in the ticks' order.
    for (std::size_t i = 1; i < labels.size(); ++i) {
      EXPECT_LT(std::strtod(labels[i - 1].c_str(), nullptr),
                std::strtod(labels[i].c_str(), nullptr))
          << axis << ": " << labels[i - 1] << " then " << labels[i];
    }
  }
  // A plain axis keeps the %g labels.
  EXPECT_EQ(textsOf(spline::svgText(narrow, {}), "y-label"),
            (std::vector<std::string>{"0", "0.5", "1", "1.5", "2", "2.5", "3"}));
}

// The picture as its reader takes it in: the axes' titles as given, escaped; the dots of data
// beneath the curve, those it passes through and the marks over it; no dot cut by the frame
// (10 pixels inside it at the sides).
TEST(Svg, TitlesAndTheOrderOfWhatIsDrawn) {
  const spline::Curve curve(std::vector<double>{0.0, 1.0, 2.0, 3.0},
                            std::vector<double>{0.0, 1.0, 0.0, 1.0});
  spline::SvgOptions options;
  options.xTitle = "<&\"'";
  options.yTitle =
      "temperature (\xC2\xB0"
      "C)";
  options.extrema = true;
  const std::string svg = spline::svgText(curve, options);
  EXPECT_NE(svg.find(">&lt;&amp;&quot;'</text>"), std::string::npos);
  EXPECT_NE(svg.find(" rotate(-90)\" text-anchor=\"middle\">temperature (\xC2\xB0"
                     "C)</text>"),
            std::string::npos);
  // The curve's own points over it, the marks over both.
  EXPECT_GT(svg.find("<g id=\"points\""), svg.find("<path id=\"curve\""));
  EXPECT_GT(svg.find("<g id=\"extrema\""), svg.find("<g id=\"points\""));
  // Data off the curve (a smoothing fit's) beneath it.
  options.points = {{0.0, 0.5}, {1.5, 0.25}, {3.0, 0.75}};
  const std::string data = spline::svgText(curve, options);
  EXPECT_LT(data.find("<g id=\"points\""), data.find("<path id=\"curve\""));
  EXPECT_GT(data.find("<g id=\"extrema\""), data.find("<path id=\"curve\""));
  const StatedMap map = statedMap(svg);
  EXPECT_NEAR(map.px(0.0), map.left + 10.0, 1e-9);
  EXPECT_NEAR(map.px(3.0), map.left + map.width - 10.0, 1e-9);
}

// The legend covers no dot: where every place inside the plot would (points along its top
// and bottom the whole way), it goes to the right of a narrower plot; where a corner is
// free, it goes there.
TEST(Svg, TheLegendCoversNoPoint) {
  std::vector<double> x;
  std::vector<double> y;
  for (int i = 0; i < 40; ++i) {
    x.push_back(i);
    y.push_back(i % 2 == 0 ? 0.0 : 10.0);
  }
  const spline::Curve zigzag(x, y, spline::Method::linear());
  std::vector<double> rising;
  for (int i = 0; i < 40; ++i) {
    rising.push_back(i * 0.25);
  }
  const spline::Curve line(x, rising, spline::Method::linear());
  for (const spline::Curve* curve : {&zigzag, &line}) {
    spline::SvgOptions options;
    options.extrema = true;  // a legend: curve, points, maxima and minima
    options.extremaFound.emplace();
    const std::string svg = spline::svgText(*curve, options);
    const StatedMap map = statedMap(svg);
    const std::string key = "<g id=\"legend\" transform=\"translate(";
    const std::size_t legend = svg.find(key);
    ASSERT_NE(legend, std::string::npos);
    const std::size_t from = legend + key.size();
    const std::string at = svg.substr(from, svg.find(')', from) - from);
    const double left = std::strtod(at.c_str(), nullptr);
    const double top = std::strtod(at.substr(at.find(',') + 1).c_str(), nullptr);
    const double width = std::strtod(attribute(svg, "width", legend).c_str(), nullptr);
    const double height = std::strtod(attribute(svg, "height", legend).c_str(), nullptr);
    if (curve == &zigzag) {
      EXPECT_GE(left, map.left + map.width);
      EXPECT_LE(left + width, 800.0);
    } else {
      EXPECT_LT(left, map.left + map.width / 2);  // the upper left, above the rising line
      EXPECT_LT(top, map.top + map.height / 2);
    }
    for (std::size_t i = 0; i < x.size(); ++i) {
      const double px = map.px(x[i]);
      const double py = map.py(curve->points()[i].y);
      EXPECT_FALSE(px >= left - 3 && px <= left + width + 3 && py >= top - 3 &&
                   py <= top + height + 3)
          << "point " << i;
    }
  }
}

// On a curve drawn by columns the dots are not drawn, and the y axis is the curve's: an
// outlier among the data that are not drawn does not stretch it.
TEST(Svg, TheYAxisSpansWhatIsDrawn) {
  const spline::Curve curve = walk(12000);
  std::vector<spline::Point> data(curve.points().begin(), curve.points().end());
  double high = data.front().y;
  for (const spline::Point& p : data) {
    high = std::max(high, p.y);
  }
  data[100].y = high + 1000.0;
  spline::SvgOptions options;
  options.points = data;
  const StatedMap map = statedMap(spline::svgText(curve, options));
  // The same axis as the curve's alone, below the outlier.
  const StatedMap plain = statedMap(spline::svgText(curve, {}));
  EXPECT_EQ(map.yLow, plain.yLow);
  EXPECT_EQ(map.yHigh, plain.yHigh);
  EXPECT_LT(map.yHigh, high + 1000.0);
  EXPECT_GE(map.yHigh, high);
}

}  // namespace

namespace {

// The residuals' panel: below the plot, of the same x, its y symmetric about 0 over the
// largest residual with a tenth to spare (2 here: from -2.2 to 2.2), each residual's dot where
// it is by that map of the panel's frame, and a dashed line at 0 halfway down.
TEST(Svg, TheResidualsPanelIsBelowThePlot) {
  const spline::Curve curve(std::vector<double>{0.0, 1.0, 2.0, 3.0},
                            std::vector<double>{0.0, 1.0, 0.0, 1.0});
  spline::SvgOptions options;
  options.residuals = {{0.0, 0.5}, {1.0, -2.0}, {2.5, 1.25}};
  const std::string svg = spline::svgText(curve, options);
  const StatedMap map = statedMap(svg);
  const std::size_t frame = svg.find("<rect id=\"residual-frame\"");
  ASSERT_NE(frame, std::string::npos);
  const auto number = [&](const char* name, std::size_t from) {
    return std::strtod(attribute(svg, name, from).c_str(), nullptr);
  };
  const double top = number("y", frame);
  const double height = number("height", frame);
  EXPECT_EQ(number("x", frame), map.left);
  EXPECT_EQ(number("width", frame), map.width);
  EXPECT_GT(top, map.top + map.height);   // below the plot
  EXPECT_LE(top + height, 500.0 - 40.0);  // room left for the x labels and title below
  std::size_t from = svg.find("<g id=\"residuals\"");
  ASSERT_NE(from, std::string::npos);
  for (const spline::Point& r : options.residuals) {
    from = svg.find("<circle", from + 1);
    EXPECT_NEAR(number("cx", from), map.px(r.x), kWritten);
    EXPECT_NEAR(number("cy", from), top + (2.2 - r.y) * (height / 4.4), kWritten) << r.y;
  }
  const std::size_t zero = svg.find("<path id=\"residual-zero\"");
  ASSERT_NE(zero, std::string::npos);
  const std::string d = attribute(svg, "d", zero);
  EXPECT_NEAR(std::strtod(d.substr(d.find(',') + 1).c_str(), nullptr), top + height / 2.0,
              kWritten);
  // The x labels below the panel.
  const std::size_t label = svg.find("<text class=\"x-label\"");
  ASSERT_NE(label, std::string::npos);
  EXPECT_GT(number("y", label), top + height);
}

}  // namespace

namespace {

// Residuals more than four a pixel column (a smoothing fit of 12,000 points) are drawn as
// each column's stroke from its least to its greatest residual, as the curve is, not as
// 12,000 dots (a picture of a million points with --residuals was 42 MB of them): every
// residual within its column's stroke, and the picture small.
TEST(Svg, ManyResidualsAreDrawnByColumns) {
  const spline::Curve curve = walk(12000);
  spline::SvgOptions options;
  for (std::size_t i = 0; i < curve.points().size(); ++i) {
    options.residuals.push_back({curve.points()[i].x, static_cast<double>(i % 7) - 3.0});
  }
  const std::string svg = spline::svgText(curve, options);
  EXPECT_LT(svg.size(), 100000U);
  const std::size_t group = svg.find("<g id=\"residuals\"");
  ASSERT_NE(group, std::string::npos);
  EXPECT_EQ(svg.find("<circle", group), std::string::npos);
  const std::size_t frame = svg.find("<rect id=\"residual-frame\"");
  ASSERT_NE(frame, std::string::npos);
  const double top = std::strtod(attribute(svg, "y", frame).c_str(), nullptr);
  const double height = std::strtod(attribute(svg, "height", frame).c_str(), nullptr);
  const StatedMap map = statedMap(svg);
  // The strokes "M x,y0 V y1", by column.
  std::istringstream in(attribute(svg, "d", svg.find("<path", group)));
  std::vector<std::tuple<double, double, double>> strokes;
  for (char m = 0, comma = 0, v = 0; in >> m;) {
    double x = 0.0;
    double y0 = 0.0;
    double y1 = 0.0;
    in >> x >> comma >> y0 >> v >> y1;
    strokes.emplace_back(x, std::min(y0, y1), std::max(y0, y1));
  }
  ASSERT_FALSE(strokes.empty());
  // The panel's y from -3.3 to 3.3 (the largest residual, 3, and a tenth).
  for (const spline::Point& r : options.residuals) {
    const double px = map.px(r.x);
    const double py = top + (3.3 - r.y) * (height / 6.6);
    const auto column = std::find_if(strokes.begin(), strokes.end(), [&](const auto& s) {
      return std::abs(std::get<0>(s) - px) <= 0.5 + 1e-6;
    });
    ASSERT_NE(column, strokes.end()) << r.x;
    EXPECT_GE(py, std::get<1>(*column) - kWritten) << r.x;
    EXPECT_LE(py, std::get<2>(*column) + kWritten) << r.x;
  }
}

}  // namespace
