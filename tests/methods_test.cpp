// The curve methods besides the spline (pchip, akima, makima, steffen and Hermite curves from
// given slopes), seen through spline::Curve:
//
//  - worked coefficients: for each method, small data sets whose every coefficient is fixed to
//    the bit by the formulas. The literals of kCases come from tests/peer/methods_expected.py,
//    a separate calculation with Python's doubles in the formulas' order of operations; run
//    `python3 tests/peer/methods_expected.py tests/methods_test.cpp` to print them again.
//  - monotonicity: pchip and steffen curves through random monotone points, flat stretches
//    among them, pass through every point and rise (or fall) with the data on every segment.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "same_bits.hpp"
#include "spline/curve.hpp"
#include "spline/ends.hpp"
#include "spline/method.hpp"
#include "spline/names.hpp"
#include "spline/point.hpp"

namespace {

using spline::Curve;
using spline::Ends;
using spline::Method;
using spline::Point;
using spline::Segment;

constexpr double kEps = std::numeric_limits<double>::epsilon();

using Kind = Method::Kind;

// The name of a kind, from the library's table.
std::string named(Kind kind) { return std::string(spline::nameOf(kind)); }

// The method of a kind; slopes are the Hermite curve's, one a point, and unused otherwise.
Method methodOf(Kind kind, std::span<const double> slopes) {
  return spline::methodOf(kind, Ends::straightLast(), slopes);
}

// Every method of the library's table but the spline, whose refusals depend on its ends.
std::vector<Kind> localKinds() {
  std::vector<Kind> kinds;
  for (const std::string_view name : spline::methodNames()) {
    const Kind kind = spline::methodNamed(name).value();
    if (kind != Kind::spline) {
      kinds.push_back(kind);
    }
  }
  return kinds;
}

struct Coefficients {
  double a;
  double b;
  double c;
  double d;
};

struct Case {
  const char* name;
  Kind kind;
  std::vector<Point> points;
  std::vector<double> slopes;  // given, for hermite only
  std::vector<Coefficients> expected;
};

// BEGIN the table printed by tests/peer/methods_expected.py; do not edit by hand
// clang-format off
const std::array<Case, 19> kCases{{
    // a flat start (zero secant at the first end: its one-sided slope is negative, so zeroed), a
    // step up to a flat stretch, a minimum at x = 4.5, harmonic means at x = 5 and 6.25, an
    // ordinary last end
    {"pchip_flat_step_extremum", Kind::pchip,
     {{0.0, 1.0}, {1.0, 1.0}, {2.5, 3.0}, {3.0, 3.0}, {4.5, 2.0}, {5.0, 2.5}, {6.25, 2.75},
      {8.0, 5.0}},
     {},
     {
      {0x0.0p+0, 0x0.0p+0, 0x0.0p+0, 0x1.0000000000000p+0},
      {-0x1.2f684bda12f68p+0, 0x1.5555555555555p+1, 0x0.0p+0, 0x1.0000000000000p+0},
      {0x0.0p+0, 0x0.0p+0, 0x0.0p+0, 0x1.8000000000000p+1},
      {0x1.2f684bda12f68p-1, -0x1.5555555555555p+0, 0x0.0p+0, 0x1.8000000000000p+1},
      {-0x1.a1af286bca1afp+2, 0x1.50d79435e50d8p+2, 0x0.0p+0, 0x1.0000000000000p+1},
      {0x1.8a9e4d7c23836p-3, -0x1.809b64d7386b3p-2, 0x1.79435e50d7943p-2, 0x1.4000000000000p+1},
      {-0x1.aba1c256977e1p-4, 0x1.746259bf2ddbfp-1, 0x1.54a1e7d1bdc41p-2, 0x1.6000000000000p+1},
     }},
    // secants 1, -10, 2/3, 10, 1: the first end's slope 6.5 clamped to 3 x 1, the last end's
    // one-sided slope -5 against a secant 1 zeroed; a maximum and a minimum
    {"pchip_end_clamp_first_zero_last", Kind::pchip,
     {{0.0, 0.0}, {1.0, 1.0}, {2.0, -9.0}, {3.5, -8.0}, {4.0, -3.0}, {5.0, -2.0}},
     {},
     {
      {0x1.0000000000000p+0, -0x1.8000000000000p+1, 0x1.8000000000000p+1, 0x0.0p+0},
      {0x1.4000000000000p+4, -0x1.e000000000000p+4, 0x0.0p+0, 0x1.0000000000000p+0},
      {0x1.d99c8f60e568fp-5, 0x1.6e4f16e4f16e1p-2, 0x0.0p+0, -0x1.2000000000000p+3},
      {-0x1.0895da895da89p+6, 0x1.912bb512bb512p+5, 0x1.76a2576a2576bp+0, -0x1.0000000000000p+3},
      {0x0.0p+0, -0x1.0000000000000p+0, 0x1.0000000000000p+1, -0x1.8000000000000p+1},
     }},
    // decreasing with a flat stretch, an ordinary first end (-4.9167), the last end's 5.5 clamped
    // to 3 x 1 after a sign change
    {"pchip_decreasing_clamp_last", Kind::pchip,
     {{0.0, 10.0}, {0.5, 8.0}, {2.0, 7.5}, {3.0, 7.5}, {4.0, 4.0}, {5.0, -4.0}, {6.0, -3.0}},
     {},
     {
      {0x1.2ef715a6d8846p+3, -0x1.734380a3065e0p+1, -0x1.3aaaaaaaaaaabp+2, 0x1.4000000000000p+3},
      {-0x1.6a470a54a032bp-6, 0x1.277b8ad36c426p-2, -0x1.6ece540f4898ep-1, 0x1.0000000000000p+3},
      {0x0.0p+0, 0x0.0p+0, 0x0.0p+0, 0x1.e000000000000p+2},
      {0x1.10b21642c8592p+1, -0x1.68590b21642c9p+2, 0x0.0p+0, 0x1.e000000000000p+2},
      {0x1.642c8590b2164p+3, -0x1.c8590b21642c8p+3, -0x1.37a6f4de9bd37p+2, 0x1.0000000000000p+2},
      {0x1.0000000000000p+0, 0x0.0p+0, 0x0.0p+0, -0x1.0000000000000p+2},
     }},
    // increasing, uneven widths and decimals that round: every inner slope a harmonic mean, an
    // ordinary first end, the last end's one-sided slope -3.48 against a secant 0.067 zeroed
    {"pchip_uneven_decimals", Kind::pchip,
     {{0.1, -1.7}, {0.7, -0.2}, {1.3, 0.35}, {2.9, 0.4}, {3.3, 2.6}, {4.05, 2.65}},
     {},
     {
      {-0x1.04e2a16a9bde0p+0, -0x1.6a7e43fd3994cp-1, 0x1.a555555555555p+1, -0x1.b333333333333p+0},
      {-0x1.2bb5a2c33546dp+0, -0x1.6bc05649a0000p-8, 0x1.576a2576a2576p+0, -0x1.999999999999ap-3},
      {0x1.112da19ac4a43p-5, -0x1.3ec67c700ea30p-4, 0x1.205f5468117a7p-4, 0x1.6666666666666p-2},
      {-0x1.0d6873af9752bp+6, 0x1.43fa244d0383cp+5, 0x1.3d4bb7e327a9dp-4, 0x1.999999999999ap-2},
      {0x1.7731b3c6b9800p-6, -0x1.f8c964d69c500p-4, 0x1.2b728fb50a1b0p-3, 0x1.4cccccccccccdp+1},
     }},
    // two points: the straight line
    {"pchip_two_points", Kind::pchip,
     {{1.5, 2.0}, {4.0, -3.0}},
     {},
     {
      {0x0.0p+0, 0x0.0p+0, -0x1.0000000000000p+1, 0x1.0000000000000p+1},
     }},
    // uneven decimals with a maximum and a minimum; the extended secants at both ends
    {"akima_general", Kind::akima,
     {{0.3, 1.2}, {1.1, 2.9}, {1.9, 2.1}, {3.2, 2.6}, {4.0, 4.4}, {5.7, 3.9}, {6.1, 5.05}},
     {},
     {
      {-0x1.e268cd3c96a70p-1, -0x1.330947815d56cp+0, 0x1.d800000000000p+1, 0x1.3333333333333p+0},
      {0x1.6d4edcf7e1bc7p+1, -0x1.bdc3baed63422p+1, -0x1.4bdf3fdd10ec4p-5, 0x1.7333333333333p+1},
      {0x1.52f9519a2a8fbp-4, 0x1.2983a0081054ep-2, -0x1.104707661aa34p-3, 0x1.0cccccccccccdp+1},
      {-0x1.ae1f253e7e076p+1, 0x1.0caf820cbb386p+2, 0x1.0ac30a64b09cep+0, 0x1.4cccccccccccdp+1},
      {0x1.0ade242e0beaep+0, -0x1.5b6b3d6b882dep+1, 0x1.4eaeb17447ac5p+0, 0x1.199999999999ap+2},
      {-0x1.15594978ea97ep+0, 0x1.34ffc96c83402p+2, 0x1.1dfa25a32a949p+0, 0x1.f333333333333p+1},
     }},
    // two straight pieces meeting at x = 1.5: w1 + w2 = 0 there and at both ends (the extension is
    // straight), so the mean of the two secants; one weight zero beside it
    {"akima_corner_fallback", Kind::akima,
     {{0.0, 2.0}, {0.5, 1.5}, {1.0, 1.0}, {1.5, 0.5}, {2.0, 1.75}, {2.5, 3.0}, {3.0, 4.25}},
     {},
     {
      {0x0.0p+0, 0x0.0p+0, -0x1.0000000000000p+0, 0x1.0000000000000p+1},
      {0x0.0p+0, 0x0.0p+0, -0x1.0000000000000p+0, 0x1.8000000000000p+0},
      {0x1.c000000000000p+2, -0x1.c000000000000p+1, -0x1.0000000000000p+0, 0x1.0000000000000p+0},
      {-0x1.c000000000000p+2, 0x1.c000000000000p+2, 0x1.8000000000000p-1, 0x1.0000000000000p-1},
      {0x0.0p+0, 0x0.0p+0, 0x1.4000000000000p+1, 0x1.c000000000000p+0},
      {0x0.0p+0, 0x0.0p+0, 0x1.4000000000000p+1, 0x1.8000000000000p+1},
     }},
    // flat, a step, flat again and a rise: zero slopes across the flat stretches (one weight zero),
    // w1 + w2 = 0 at the flat first end
    {"akima_flat_step", Kind::akima,
     {{0.0, 0.0}, {1.0, 0.0}, {2.0, 0.0}, {3.0, 1.0}, {4.0, 1.0}, {5.0, 1.0}, {6.0, 1.0},
      {7.0, 3.0}},
     {},
     {
      {0x0.0p+0, 0x0.0p+0, 0x0.0p+0, 0x0.0p+0},
      {0x0.0p+0, 0x0.0p+0, 0x0.0p+0, 0x0.0p+0},
      {-0x1.0000000000000p+1, 0x1.8000000000000p+1, 0x0.0p+0, 0x0.0p+0},
      {0x0.0p+0, 0x0.0p+0, 0x0.0p+0, 0x1.0000000000000p+0},
      {0x0.0p+0, 0x0.0p+0, 0x0.0p+0, 0x1.0000000000000p+0},
      {0x0.0p+0, 0x0.0p+0, 0x0.0p+0, 0x1.0000000000000p+0},
      {-0x1.0000000000000p+0, 0x1.8000000000000p+1, 0x0.0p+0, 0x1.0000000000000p+0},
     }},
    // three points: the extensions reach across the only two secants
    {"akima_three_points", Kind::akima,
     {{0.0, 1.0}, {1.0, 3.0}, {3.0, 2.0}},
     {},
     {
      {0x0.0p+0, -0x1.4000000000000p+0, 0x1.a000000000000p+1, 0x1.0000000000000p+0},
      {0x0.0p+0, -0x1.4000000000000p-1, 0x1.8000000000000p-1, 0x1.8000000000000p+1},
     }},
    // two points: the straight line
    {"akima_two_points", Kind::akima,
     {{-2.0, 0.25}, {0.5, 1.0}},
     {},
     {
      {0x0.0p+0, 0x0.0p+0, 0x1.3333333333333p-2, 0x1.0000000000000p-2},
     }},
    // a flat start (w1 + w2 = 0 at x = 0 and 1: slope 0), slope 0 at the flat stretch's edges (x =
    // 2, 3), a flat top at x = 5, 6 and a fall
    {"makima_flat_stretch", Kind::makima,
     {{0.0, 1.0}, {1.0, 1.0}, {2.0, 1.0}, {3.0, 1.0}, {4.0, 2.0}, {5.0, 4.0}, {6.0, 4.0},
      {7.0, 3.0}},
     {},
     {
      {0x0.0p+0, 0x0.0p+0, 0x0.0p+0, 0x1.0000000000000p+0},
      {0x0.0p+0, 0x0.0p+0, 0x0.0p+0, 0x1.0000000000000p+0},
      {0x0.0p+0, 0x0.0p+0, 0x0.0p+0, 0x1.0000000000000p+0},
      {-0x1.5555555555556p-1, 0x1.aaaaaaaaaaaabp+0, 0x0.0p+0, 0x1.0000000000000p+0},
      {-0x1.eaaaaaaaaaaacp+0, 0x1.4aaaaaaaaaaacp+1, 0x1.5555555555555p+0, 0x1.0000000000000p+1},
      {0x1.a2e8ba2e8ba30p-3, -0x1.e8ba2e8ba2e8cp-1, 0x1.8000000000000p-1, 0x1.0000000000000p+2},
      {0x1.3c8253c8253c8p-3, -0x1.37dac37dac37ep-1, -0x1.1745d1745d174p-1, 0x1.0000000000000p+2},
     }},
    // akima_general's points: the extra terms of the weights change every slope
    {"makima_general", Kind::makima,
     {{0.3, 1.2}, {1.1, 2.9}, {1.9, 2.1}, {3.2, 2.6}, {4.0, 4.4}, {5.7, 3.9}, {6.1, 5.05}},
     {},
     {
      {-0x1.4b7c0d3268393p+1, 0x1.03bbadc68d647p+0, 0x1.7c41c2ef8f442p+1, 0x1.3333333333333p+0},
      {0x1.10ffdc67a6834p+1, -0x1.3de40bb258594p+1, -0x1.83418e411f1d2p-2, 0x1.7333333333333p+1},
      {-0x1.5d544d1575bf6p-6, 0x1.0ad1cc65b73eap-1, -0x1.06fc98a1f2be8p-2, 0x1.0cccccccccccdp+1},
      {-0x1.cfe68a915060ep+1, 0x1.1e5bcb5f93134p+2, 0x1.fae3fb394972dp-1, 0x1.4cccccccccccdp+1},
      {0x1.b85a75290baa0p-1, -0x1.2aee6f94817a4p+1, 0x1.30c31394dfea2p+0, 0x1.199999999999ap+2},
      {-0x1.f0bae015ef5d0p+2, 0x1.10cbbf7d6f3d4p+3, 0x1.69ebb1742d062p-1, 0x1.f333333333333p+1},
     }},
    // two points, flat: the straight line with slope 0
    {"makima_two_points", Kind::makima,
     {{0.0, 1.0}, {3.0, 1.0}},
     {},
     {
      {0x0.0p+0, 0x0.0p+0, 0x0.0p+0, 0x1.0000000000000p+0},
     }},
    // a rise, a flat stretch, a fall and a minimum: slopes from |p| / 2 (x = 0.4), from |delta| (x
    // = 3.7, 4.1), zero at the flat stretch and the minimum, negative where both secants fall
    {"steffen_mixed", Kind::steffen,
     {{0.0, 0.0}, {0.4, 0.5}, {1.5, 1.9}, {2.0, 1.9}, {3.7, -0.8}, {4.1, -2.9}, {5.0, -3.0},
      {6.3, -1.1}},
     {},
     {
      {0x1.364d9364d92c0p-5, -0x1.f07c1f07c1e00p-7, 0x1.4000000000000p+0, 0x0.0p+0},
      {-0x1.10cc221b91785p+0, 0x1.2ff4b75c62bb6p+0, 0x1.418d3018d3019p+0, 0x1.0000000000000p-1},
      {0x0.0p+0, 0x0.0p+0, 0x0.0p+0, 0x1.e666666666666p+0},
      {0x0.0p+0, -0x1.de56cf47c038ap-1, 0x0.0p+0, 0x1.e666666666666p+0},
      {0x1.6310bb6610bd2p+5, -0x1.6efe53a8fe550p+4, -0x1.9696969696969p+1, -0x1.999999999999ap-1},
      {0x0.0p+0, 0x1.f9add3c0ca459p-4, -0x1.c71c71c71c720p-3, -0x1.7333333333333p+1},
      {-0x1.bac91e2de8edep-1, 0x1.1fcf86d10a9a9p+1, 0x0.0p+0, -0x1.8000000000000p+1},
     }},
    // a flat start, a steep step down, flat, then falling: zeros where a secant is 0 beside a
    // negative one, |p| / 2 at x = 4.5, the ends keep their secants
    {"steffen_decreasing_step", Kind::steffen,
     {{1.0, 5.0}, {2.0, 5.0}, {2.25, 1.0}, {4.0, 1.0}, {4.5, 0.75}, {7.0, -0.5}},
     {},
     {
      {0x0.0p+0, 0x0.0p+0, 0x0.0p+0, 0x1.4000000000000p+2},
      {0x1.0000000000000p+9, -0x1.8000000000000p+7, 0x0.0p+0, 0x1.4000000000000p+2},
      {0x0.0p+0, 0x0.0p+0, 0x0.0p+0, 0x1.0000000000000p+0},
      {0x1.0000000000000p+1, -0x1.0000000000000p+1, 0x0.0p+0, 0x1.0000000000000p+0},
      {0x0.0p+0, 0x0.0p+0, -0x1.0000000000000p-1, 0x1.8000000000000p-1},
     }},
    // two points: the straight line
    {"steffen_two_points", Kind::steffen,
     {{0.0, 0.3}, {0.1, -0.7}},
     {},
     {
      {0x0.0p+0, 0x0.0p+0, -0x1.4000000000000p+3, 0x1.3333333333333p-2},
     }},
    // slopes as given, a negative zero among them (c keeps its sign), a flat stretch with zero
    // slopes, and slopes against the secants
    {"hermite_given_slopes", Kind::hermite,
     {{0.0, 1.0}, {1.0, 1.0}, {2.5, 3.0}, {3.0, 2.0}, {4.5, 2.0}, {6.0, -1.0}},
     {0.0, -0.0, 4.5, -1.25, 0.0, 0.001},
     {
      {0x0.0p+0, 0x0.0p+0, 0x0.0p+0, 0x1.0000000000000p+0},
      {0x1.a12f684bda130p-1, -0x1.5555555555558p-2, -0x0.0p+0, 0x1.0000000000000p+0},
      {0x1.d000000000000p+4, -0x1.b800000000000p+4, 0x1.2000000000000p+2, 0x1.8000000000000p+1},
      {-0x1.1c71c71c71c72p-1, 0x1.aaaaaaaaaaaabp+0, -0x1.4000000000000p+0, 0x1.0000000000000p+1},
      {0x1.c739925177030p+0, -0x1.000aec33e1f67p+2, 0x0.0p+0, 0x1.0000000000000p+1},
     }},
    // decimals that round, slopes of both signs
    {"hermite_decimals", Kind::hermite,
     {{0.1, -1.7}, {0.7, -0.2}, {1.3, 0.35}, {2.9, 0.4}, {3.3, 2.6}},
     {2.2, 0.3, -0.45, 1.9, 7.1},
     {
      {-0x1.bc71c71c71c73p+2, 0x1.2aaaaaaaaaaabp+2, 0x1.199999999999ap+1, -0x1.b333333333333p+0},
      {-0x1.6097b425ed096p+2, 0x1.1555555555555p+2, 0x1.3333333333333p-2, -0x1.999999999999ap-3},
      {0x1.1580000000000p-1, -0x1.2200000000000p-1, -0x1.ccccccccccccdp-2, 0x1.6666666666666p-2},
      {-0x1.900000000000fp+3, 0x1.c00000000000ap+3, 0x1.e666666666666p+0, 0x1.999999999999ap-2},
     }},
    // two points with slopes unlike the secant: a true cubic
    {"hermite_two_points", Kind::hermite,
     {{0.0, 1.0}, {2.0, 5.0}},
     {-1.0, 3.0},
     {
      {-0x1.0000000000000p-1, 0x1.4000000000000p+1, -0x1.0000000000000p+0, 0x1.0000000000000p+0},
     }},
}};
// clang-format on
// END the table printed by tests/peer/methods_expected.py

void expectCoefficients(const Curve& curve, const Case& c) {
  ASSERT_EQ(curve.segmentCount(), c.expected.size());
  ASSERT_EQ(curve.points().size(), c.points.size());
  for (std::size_t k = 0; k < c.expected.size(); ++k) {
    SCOPED_TRACE("segment " + std::to_string(k));
    const Segment s = curve.segment(k);
    EXPECT_TRUE(sameBits(s.x, c.points[k].x)) << "x";
    EXPECT_TRUE(sameBits(s.a, c.expected[k].a)) << "a";
    EXPECT_TRUE(sameBits(s.b, c.expected[k].b)) << "b";
    EXPECT_TRUE(sameBits(s.c, c.expected[k].c)) << "c";
    EXPECT_TRUE(sameBits(s.d, c.expected[k].d)) << "d";
  }
}

TEST(Methods, CoefficientsAreTheWorkedOnesToTheBit) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.name) + " (" + named(c.kind) + ")");
    const Curve curve(c.points, methodOf(c.kind, c.slopes));
    expectCoefficients(curve, c);
    // The same curve from separate x and y.
    std::vector<double> xs;
    std::vector<double> ys;
    for (const Point& p : c.points) {
      xs.push_back(p.x);
      ys.push_back(p.y);
    }
    const Curve fromXy(xs, ys, methodOf(c.kind, c.slopes));
    expectCoefficients(fromXy, c);
    // Evaluation uses these segments: through every point, leaving each with its slope c
    // (compared as numbers: at t = 0 the terms before c add zeros, which may take a negative
    // zero's sign), and the second derivative 2 b.
    for (std::size_t k = 0; k < c.points.size(); ++k) {
      EXPECT_TRUE(sameBits(curve.value(c.points[k].x), c.points[k].y)) << "value at point " << k;
      if (k < c.expected.size()) {
        EXPECT_EQ(curve.slope(c.points[k].x), c.expected[k].c) << "slope at point " << k;
        EXPECT_EQ(curve.secondDerivative(c.points[k].x), c.expected[k].b * 2)
            << "second derivative at point " << k;
      }
    }
  }
}

TEST(Methods, SplineMethodIsTheCurveOfItsEnds) {
  // The first and the last y equal, for periodic ends.
  const std::array<Point, 6> points{{{0, 1}, {0.5, 2.5}, {1.75, -1}, {2, 0.25}, {3.1, 4}, {4, 1}}};
  for (const Ends ends : {Ends::straightLast(), Ends::natural(), Ends::clamped(0.5, -2),
                          Ends::notAKnot(), Ends::periodic()}) {
    SCOPED_TRACE("kind " + std::to_string(static_cast<int>(ends.kind())));
    const Curve expected(points, ends);
    const Curve curve(points, Method::spline(ends));
    ASSERT_EQ(curve.segmentCount(), expected.segmentCount());
    for (std::size_t k = 0; k < expected.segmentCount(); ++k) {
      const Segment s = curve.segment(k);
      const Segment e = expected.segment(k);
      EXPECT_TRUE(sameBits(s.a, e.a) && sameBits(s.b, e.b) && sameBits(s.c, e.c) &&
                  sameBits(s.d, e.d))
          << "segment " << k;
    }
  }
}

TEST(Methods, TooFewOrDisorderedPointsAreRefused) {
  const std::array<double, 3> slopes{1, 0, -1};
  const std::array<Point, 1> one{{{1, 2}}};
  const std::array<Point, 3> disordered{{{0, 1}, {2, 3}, {1, 4}}};
  for (const Kind kind : localKinds()) {
    SCOPED_TRACE(named(kind));
    // For too few points the index is the count given; otherwise the point refused.
    try {
      const Curve curve(one, methodOf(kind, std::span(slopes).first(1)));
      ADD_FAILURE() << "one point accepted";
    } catch (const spline::InvalidPoints& e) {
      EXPECT_EQ(e.index(), 1U) << e.what();
    }
    try {
      const Curve curve(disordered, methodOf(kind, slopes));
      ADD_FAILURE() << "x going back accepted";
    } catch (const spline::InvalidPoints& e) {
      EXPECT_EQ(e.index(), 2U) << e.what();
    }
  }
  // Slopes for a Hermite curve, one a point: not two for three points.
  const std::array<Point, 3> three{{{0, 1}, {1, 4}, {2, 3}}};
  EXPECT_THROW((Curve{three, Method::hermite(std::span(slopes).first(2))}), std::invalid_argument);
}

// ---------------------------------------------------------------------------------------------
// Monotonicity of pchip and steffen curves.
//
// Through monotone points both curves are monotone on every segment, in real arithmetic, with
// the slope at each end of a segment of the data's sign or zero. The computed curve differs
// from that by rounding only:
//
//  - value(x) computes ((a t) t) t + (b t) t + c t + d, six roundings: within 6 eps of
//    S(t) = |a| t^3 + |b| t^2 + |c| t + |d| of the cubic of the stored coefficients;
//  - the stored a and b are the real ones rounded through a few steps (t and b each take three),
//    which moves that cubic by at most some 4 eps S(t) from the real, monotone, one.
//
// Two consecutive samples can so fall against the data by at most 2 (6 + 4) eps S, taken at the
// larger of the two; kValueRounding = 32 bounds it with room. A segment's slope at its right end
// is computed from the coefficients as (3 a h + 2 b) h + c, within a few eps of
// 3 |a| h^2 + 2 |b| h + |c| (kSlopeRounding = 16 of those). A slope far too steep (an
// arithmetic mean where the harmonic one belongs, a lost zero at a flat stretch) overshoots by a
// fair part of the segment's rise, at least 0.01 here, while |y| stays below some 5000, so the
// bounds stay below 1e-10. Flat segments (y[k] = y[k + 1]) have zero slopes at both ends in both
// methods, so a = b = c = 0 and every value there is y[k] exactly.

constexpr double kValueRounding = 32.0;
constexpr double kSlopeRounding = 16.0;
#ifndef PROPERTY_ROUNDS_DIVISOR
#define PROPERTY_ROUNDS_DIVISOR 1
#endif
constexpr int kSetsPerDirection = 200 / PROPERTY_ROUNDS_DIVISOR;
constexpr int kSamplesPerSegment = 64;
constexpr int kReportedFailures = 5;

// A uniform double in [0, 1) from a 64-bit linear congruential generator, the same on every
// platform.
class Uniform {
 public:
  explicit Uniform(std::uint64_t seed) : state_(seed) {}
  double operator()() {
    state_ = state_ * 6364136223846793005U + 1442695040888963407U;
    return static_cast<double>(state_ >> 11U) * 0x1p-53;
  }

 private:
  std::uint64_t state_;
};

// From 2 to 40 points, widths from 0.01 to 10, steps in y from 0.01 to 100 or (one in five)
// zero, rising when direction is 1 and falling when it is -1.
std::vector<Point> monotonePoints(Uniform& uniform, double direction) {
  const auto n = 2 + static_cast<std::size_t>(uniform() * 39);
  std::vector<Point> points;
  double x = (uniform() - 0.5) * 100;
  double y = (uniform() - 0.5) * 100;
  for (std::size_t i = 0; i < n; ++i) {
    points.push_back({x, y});
    x += std::pow(10.0, uniform() * 3 - 2);
    const double step = uniform() < 0.2 ? 0.0 : std::pow(10.0, uniform() * 4 - 2);
    y += direction * step;
  }
  return points;
}

// Counts the failures of one test, and reports the first few with the points they were on.
class MonotoneChecker {
 public:
  void setContext(std::string context) { context_ = std::move(context); }
  void fail(const std::string& what) {
    if (failures_++ < kReportedFailures) {
      ADD_FAILURE() << context_ << ": " << what;
    }
  }
  [[nodiscard]] int failures() const { return failures_; }

 private:
  std::string context_;
  int failures_ = 0;
};

double termsAt(const Segment& s, double t) {
  const double at = std::abs(t);
  return std::abs(s.a) * at * at * at + std::abs(s.b) * at * at + std::abs(s.c) * at +
         std::abs(s.d);
}

// Checks one curve through points that rise (direction 1) or fall (-1).
void checkMonotone(const Curve& curve, double direction, MonotoneChecker& check) {
  const std::span<const Point> points = curve.points();
  const std::size_t n = points.size();
  std::ostringstream text;
  text.precision(17);
  for (std::size_t i = 0; i < n; ++i) {
    if (!sameBits(curve.value(points[i].x), points[i].y)) {
      check.fail("misses point " + std::to_string(i));
    }
  }
  double previous = points[0].y;
  double previousTerms = std::abs(previous);
  for (std::size_t k = 0; k + 1 < n; ++k) {
    const Segment s = curve.segment(k);
    const double x0 = points[k].x;
    const double h = points[k + 1].x - x0;
    const bool flat = points[k].y == points[k + 1].y;
    // The slopes at the segment's two ends.
    const double left = curve.slope(x0);
    const double right = (3 * s.a * h + 2 * s.b) * h + s.c;
    const double rightBound =
        kSlopeRounding * kEps * (3 * std::abs(s.a) * h * h + 2 * std::abs(s.b) * h + std::abs(s.c));
    if (!(left * direction >= 0)) {
      check.fail("segment " + std::to_string(k) + " leaves against the data, slope " +
                 std::to_string(left));
    }
    if (!(right * direction >= -rightBound)) {
      check.fail("segment " + std::to_string(k) + " arrives against the data, slope " +
                 std::to_string(right));
    }
    if (flat && !(s.a == 0 && s.b == 0 && s.c == 0)) {
      check.fail("flat segment " + std::to_string(k) + " is not flat");
    }
    // Samples across the segment, then its right point, in order.
    for (int j = 1; j <= kSamplesPerSegment; ++j) {
      const double x = j == kSamplesPerSegment
                           ? points[k + 1].x
                           : x0 + h * (static_cast<double>(j) / kSamplesPerSegment);
      const double v = curve.value(x);
      const double terms = j == kSamplesPerSegment ? std::abs(v) : termsAt(s, x - x0);
      const double bound = kValueRounding * kEps * std::max(terms, previousTerms);
      if (!((v - previous) * direction >= -bound)) {
        text.str("");
        text << "segment " << k << ": value " << v << " at x = " << x << " after " << previous
             << ", against the data by " << std::abs(v - previous) << ", bound " << bound;
        check.fail(text.str());
      }
      if (flat && v != points[k].y) {
        check.fail("flat segment " + std::to_string(k) + " leaves its y");
      }
      previous = v;
      previousTerms = terms;
    }
  }
}

TEST(Methods, PchipAndSteffenAreMonotoneOnMonotonePoints) {
  Uniform uniform(20240611U);
  MonotoneChecker check;
  int sets = 0;
  for (const double direction : {1.0, -1.0}) {
    for (int set = 0; set < kSetsPerDirection; ++set) {
      const std::vector<Point> points = monotonePoints(uniform, direction);
      for (const Kind kind : {Kind::pchip, Kind::steffen}) {
        check.setContext(named(kind) + (direction > 0 ? ", rising" : ", falling") + " set " +
                         std::to_string(set) + " of " + std::to_string(points.size()) + " points");
        checkMonotone(Curve(points, methodOf(kind, {})), direction, check);
      }
      ++sets;
    }
  }
  EXPECT_EQ(check.failures(), 0) << "over " << sets << " sets of points";
}

}  // namespace
