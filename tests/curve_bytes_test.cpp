// Curves as bytes (Curve::toBytes, Curve::fromBytes, and a smoothing fit's): the rebuilt
// curve has the bits of the one written, for every method, kind of ends, rule beyond the
// points and way of merging ties; the form is the one docs/library.md lays out; and bytes
// cut short, changed, of another version or made up are refused, never read beyond.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "same_bits.hpp"
#include "same_curve.hpp"
#include "spline/curve.hpp"
#include "spline/method.hpp"
#include "spline/names.hpp"
#include "spline/run_curve.hpp"
#include "spline/smoothing.hpp"

namespace {

using spline::Curve;
using spline::Ends;
using spline::Extrapolate;
using spline::InvalidBytes;
using spline::Method;
using Bytes = std::vector<std::byte>;

// Every coefficient of a and b the same bits, and every answer at the x given by every rule
// beyond the points that the curve takes.
void expectSameCurve(const Curve& a, const Curve& b, std::span<const double> at) {
  expectSameCurveBits(a, b);
  if (::testing::Test::HasFatalFailure()) {
    return;
  }
  EXPECT_TRUE(sameBits(a.ends().startSlope(), b.ends().startSlope()));
  EXPECT_TRUE(sameBits(a.ends().endSlope(), b.ends().endSlope()));
  const bool periodic =
      a.method().kind() == Method::Kind::spline && a.ends().kind() == Ends::Kind::periodic;
  std::vector<Extrapolate> rules{Extrapolate::cubic(), Extrapolate::linear(),
                                 Extrapolate::constant()};
  if (periodic) {
    rules.push_back(Extrapolate::periodic());
  }
  for (const Extrapolate how : rules) {
    for (const double x : at) {
      ASSERT_TRUE(sameBits(a.value(x, how), b.value(x, how))) << "value at " << x;
      ASSERT_TRUE(sameBits(a.slope(x, how), b.slope(x, how))) << "slope at " << x;
      ASSERT_TRUE(sameBits(a.secondDerivative(x, how), b.secondDerivative(x, how)));
    }
    ASSERT_TRUE(
        sameBits(a.integral(at.front(), at.back(), how), b.integral(at.front(), at.back(), how)));
  }
}

// FNV-1a of 64 bits, from its definition (offset basis 0xcbf29ce484222325, prime
// 0x100000001b3), to seal bytes a test has changed on purpose.
std::uint64_t fnv1a(std::span<const std::byte> bytes) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const std::byte b : bytes) {
    hash ^= static_cast<std::uint8_t>(b);
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

// bytes with their last eight bytes set to the checksum of the others.
Bytes sealed(Bytes bytes) {
  const std::uint64_t hash = fnv1a(std::span(bytes).first(bytes.size() - 8));
  for (std::size_t i = 0; i < 8; ++i) {
    bytes[bytes.size() - 8 + i] = static_cast<std::byte>(hash >> (8 * i));
  }
  return bytes;
}

void putWord(Bytes& bytes, std::size_t at, std::uint64_t value, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    bytes[at + i] = static_cast<std::byte>(value >> (8 * i));
  }
}

Bytes fromHex(const std::string& hex) {
  Bytes bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<std::byte>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

std::vector<spline::Point> randomPoints(std::mt19937_64& random, std::size_t n, bool repeats) {
  std::uniform_real_distribution<double> value(-20.0, 20.0);
  std::vector<spline::Point> points;
  double x = value(random);
  for (std::size_t i = 0; i < n; ++i) {
    points.push_back({x, value(random)});
    x += repeats && i % 4 == 2 ? 0.0 : 0.05 + std::abs(value(random)) / 8.0;
  }
  return points;
}

TEST(CurveBytes, EveryMethodEndsAndTiesComeBackWithTheirBits) {
  std::mt19937_64 random(0x33c1);
  std::uniform_real_distribution<double> slope(-3.0, 3.0);
  const std::vector<Method> methods{Method::spline(Ends::straightLast()),
                                    Method::spline(Ends::natural()),
                                    Method::spline(Ends::clamped(-1.25, 0x1.5p-40)),
                                    Method::spline(Ends::notAKnot()),
                                    Method::spline(Ends::periodic()),
                                    Method::pchip(),
                                    Method::akima(),
                                    Method::makima(),
                                    Method::steffen(),
                                    Method::hermite({}),
                                    Method::linear(),
                                    Method::previous(),
                                    Method::next(),
                                    Method::nearest()};
  for (const Method& given : methods) {
    for (const spline::Ties ties :
         {spline::Ties::refuse, spline::Ties::mean, spline::Ties::first, spline::Ties::last}) {
      SCOPED_TRACE("method " + std::to_string(static_cast<int>(given.kind())) + ", ends " +
                   std::to_string(static_cast<int>(given.ends().kind())) + ", ties " +
                   std::to_string(static_cast<int>(ties)));
      std::vector<spline::Point> points = randomPoints(random, 37, ties != spline::Ties::refuse);
      if (given.ends().kind() == Ends::Kind::periodic) {
        points.back().y = points.front().y;
        if (ties != spline::Ties::refuse) {
          points[points.size() - 2].x = points[points.size() - 3].x;  // a tie not at the end
        }
      }
      std::vector<double> slopes(points.size());
      for (double& s : slopes) {
        s = slope(random);
      }
      const Method method = given.kind() == Method::Kind::hermite ? Method::hermite(slopes) : given;
      const Curve curve(points, method, ties);
      const Bytes bytes = curve.toBytes();
      const Curve back = Curve::fromBytes(bytes);
      std::vector<double> at{curve.xMin() - 3.5, curve.xMin(), curve.xMax() + 7.25};
      for (std::size_t k = 0; k < curve.segmentCount(); k += 3) {
        const spline::Segment s = curve.segment(k);
        at.push_back(s.x + (curve.points()[k + 1].x - s.x) / 3.0);
      }
      std::sort(at.begin(), at.end());
      expectSameCurve(back, curve, at);
      EXPECT_EQ(back.toBytes(), bytes);
    }
  }
}

TEST(CurveBytes, TheProgramsCurvesComeBackToo) {
  // The program's nearest curve holds its own knots and its spline may be solved densely;
  // bytes made from either are rebuilt with the same bits on the calling thread.
  std::mt19937_64 random(0x33c2);
  const std::vector<spline::Point> points = randomPoints(random, 25, false);
  const spline::platform::Resources threads(3);
  for (const spline::Solver solver : {spline::Solver::dense, spline::Solver::tridiagonal}) {
    for (const Method& method : {Method::nearest(), Method::spline(Ends::notAKnot())}) {
      const Curve curve = spline::detail::RunCurves::curve(points, method, spline::Ties::refuse,
                                                           solver, 4, threads);
      const std::vector<double> at{curve.xMin() - 1.0, (curve.xMin() + curve.xMax()) / 2.0,
                                   curve.xMax()};
      expectSameCurve(Curve::fromBytes(curve.toBytes()), curve, at);
    }
  }
}

TEST(CurveBytes, TheFormIsTheOneLaidOut) {
  // From docs/library.md's table, by hand (Python's struct.pack("<8sIBBBBddQ", ...) and the
  // points as "<dd", then FNV-1a of all of it): the linear curve through (0.5, -2) and
  // (3, 0.25), and the hermite one with slopes 1 and -0.5.
  const std::vector<spline::Point> points{{0.5, -2.0}, {3.0, 0.25}};
  EXPECT_EQ(Curve(points, Method::linear()).toBytes(),
            fromHex("53504c435552564501000000000600000000000000000000000000000000000002000000"
                    "00000000000000000000e03f00000000000000c00000000000000840000000000000d03f"
                    "489b4aeeb70f51a1"));
  const std::vector<double> slopes{1.0, -0.5};
  EXPECT_EQ(Curve(points, Method::hermite(slopes)).toBytes(),
            fromHex("53504c435552564501000000000500000000000000000000000000000000000002000000"
                    "00000000000000000000e03f00000000000000c00000000000000840000000000000d03f"
                    "000000000000f03f000000000000e0bfdda861465188aba9"));
}

TEST(CurveBytes, SmoothingFitsKeepTheirCoefficientsAndNumbers) {
  std::mt19937_64 random(0x33c3);
  const std::vector<spline::Point> points = randomPoints(random, 40, true);
  std::uniform_real_distribution<double> weight(0.25, 4.0);
  std::vector<double> weights(points.size());
  for (double& w : weights) {
    w = weight(random);
  }
  for (const spline::Smoothing how :
       {spline::Smoothing::gcv(), spline::Smoothing::degreesOfFreedom(7.0),
        spline::Smoothing::lambda(0x1.8p-3)}) {
    const spline::SmoothedCurve fit = spline::smooth(points, weights, how);
    const std::vector<double> at{fit.curve.xMin() - 2.0, fit.curve.xMin() + 0.3,
                                 fit.curve.xMax() + 2.0};
    // The curve alone: a natural spline through the fitted values would not be the fit's.
    const Curve curve = Curve::fromBytes(fit.curve.toBytes());
    expectSameCurve(curve, fit.curve, at);
    // The whole fit.
    const Bytes bytes = spline::toBytes(fit);
    const spline::SmoothedCurve back = spline::smoothedFromBytes(bytes);
    expectSameCurve(back.curve, fit.curve, at);
    EXPECT_TRUE(sameBits(back.lambda, fit.lambda));
    EXPECT_TRUE(sameBits(back.degreesOfFreedom, fit.degreesOfFreedom));
    EXPECT_TRUE(sameBits(back.gcv, fit.gcv));
    EXPECT_TRUE(sameBits(back.rss, fit.rss));
    EXPECT_EQ(back.merged, fit.merged);
    EXPECT_EQ(spline::toBytes(back), bytes);
    expectSameCurve(Curve::fromBytes(bytes), fit.curve, at);
    // The recipe a caller that keeps the points may store instead: the lambda chosen,
    // given again, makes the same fit to the last bit.
    const spline::SmoothedCurve again =
        spline::smooth(points, weights, spline::Smoothing::lambda(fit.lambda));
    expectSameCurve(again.curve, fit.curve, at);
    EXPECT_TRUE(sameBits(again.degreesOfFreedom, fit.degreesOfFreedom));
    EXPECT_TRUE(sameBits(again.gcv, fit.gcv));
    EXPECT_TRUE(sameBits(again.rss, fit.rss));
  }
}

TEST(CurveBytes, CopiedMovedAndMovedFromCurvesKeepTheirRecipe) {
  std::mt19937_64 random(0x33c4);
  const std::vector<spline::Point> points = randomPoints(random, 12, false);
  spline::SmoothedCurve fit = spline::smooth(points, spline::Smoothing::lambda(2.0));
  const Bytes fitBytes = fit.curve.toBytes();
  Curve copy = fit.curve;
  EXPECT_EQ(copy.toBytes(), fitBytes);
  Curve moved = std::move(copy);
  EXPECT_EQ(moved.toBytes(), fitBytes);
  Curve assigned(points, Method::pchip());
  assigned = moved;
  EXPECT_EQ(assigned.toBytes(), fitBytes);
  // NOLINTBEGIN(bugprone-use-after-move): a moved-from curve is a curve with no points
  // Its bytes hold no point, and give back a curve with none, which refuses every x.
  const Bytes none = copy.toBytes();
  EXPECT_EQ(none.size(), 48U);
  const Curve empty = Curve::fromBytes(none);
  EXPECT_EQ(empty.segmentCount(), 0U);
  EXPECT_TRUE(std::isnan(empty.xMin()));
  EXPECT_THROW((void)empty.value(0.0, Extrapolate::linear()), spline::OutsideRange);
  EXPECT_EQ(empty.toBytes(), none);
  // NOLINTEND(bugprone-use-after-move)
  // A copy is deep: it outlives the curve it was made from.
  std::vector<double> at{points.front().x, points.back().x + 1.0};
  const Curve pchip(points, Method::pchip());
  std::unique_ptr<Curve> original = std::make_unique<Curve>(points, Method::pchip());
  const Curve deep = *original;
  original.reset();
  expectSameCurve(deep, pchip, at);
}

// A refusal of bytes: the message's start and the offset named.
struct BadBytes {
  const char* name;
  std::function<Bytes(Bytes)> spoil;
  std::string message;  // what() begins with it
  std::size_t offset;
};

TEST(CurveBytes, BytesCutChangedOrMadeUpAreRefused) {
  const std::vector<spline::Point> points{{0, 1}, {1, 3}, {2.5, 2}, {3, 0.5}, {4, 1}};
  const Bytes good = Curve(points).toBytes();
  ASSERT_EQ(good.size(), 40U + 5 * 16 + 8);
  const std::string who = "spline::Curve::fromBytes: ";
  const std::vector<BadBytes> cases{
      {"empty", [](Bytes) { return Bytes{}; },
       who + "the bytes end after 0, before the 48 of the smallest curve's bytes", 0},
      {"not the magic",
       [](Bytes b) {
         b[3] = std::byte{'X'};
         return b;
       },
       who + "these are not the bytes of a curve", 3},
      {"the magic alone, cut",
       [](Bytes b) {
         b.resize(5);
         return b;
       },
       who + "the bytes end after 5, before the 48", 5},
      {"a later version",
       [](Bytes b) {
         putWord(b, 8, 2, 4);
         return sealed(b);
       },
       who + "the bytes are of version 2, and this library reads 1", 8},
      {"a later version, cut short",
       [](Bytes b) {
         putWord(b, 8, 7, 4);
         b.resize(20);
         return b;
       },
       who + "the bytes are of version 7", 8},
      {"the last point cut",
       [](Bytes b) {
         b.resize(b.size() - 16);
         return b;
       },
       who + "the bytes end after 112, before the 128 that the header gives", 112},
      {"a byte more",
       [](Bytes b) {
         b.push_back(std::byte{0});
         return b;
       },
       who + "1 bytes follow the 128 of the curve", 128},
      {"a y changed",
       [](Bytes b) {
         b[40 + 16 * 2 + 8] ^= std::byte{1};
         return b;
       },
       who + "the checksum of the bytes differs", 120},
      {"the checksum changed",
       [](Bytes b) {
         b.back() ^= std::byte{0x80};
         return b;
       },
       who + "the checksum of the bytes differs", 120},
      {"a count beyond any bytes",
       [](Bytes b) {
         putWord(b, 32, 0xffffffffffffffffULL, 8);
         return sealed(b);
       },
       who + "the header gives 18446744073709551615 points, more than any bytes can hold", 32},
      {"a count beyond these bytes",
       [](Bytes b) {
         putWord(b, 32, 6, 8);
         return sealed(b);
       },
       who + "the bytes end after 128, before the 144 that the header gives", 128},
      {"an unknown recipe",
       [](Bytes b) {
         b[12] = std::byte{3};
         return sealed(b);
       },
       who + "the recipe 3 is none of this library's", 12},
      {"an unknown method",
       [](Bytes b) {
         b[13] = std::byte{10};
         return sealed(b);
       },
       who + "the method 10 is none of this library's", 13},
      {"unknown ends",
       [](Bytes b) {
         b[14] = std::byte{5};
         return sealed(b);
       },
       who + "the ends 5 are none of this library's", 14},
      {"ends for a method without them",
       [](Bytes b) {
         b[13] = std::byte{1};
         b[14] = std::byte{1};
         return sealed(b);
       },
       who + "the method pchip has no ends to choose, and the bytes give natural", 14},
      {"the reserved byte",
       [](Bytes b) {
         b[15] = std::byte{1};
         return sealed(b);
       },
       who + "the reserved byte is 1, not 0", 15},
      {"slopes for ends without them",
       [](Bytes b) {
         b[23] = std::byte{0x3f};
         return sealed(b);
       },
       who + "the ends straight-last have no slopes", 16},
      {"x not increasing",
       [](Bytes b) {
         putWord(b, 40 + 16 * 3, std::bit_cast<std::uint64_t>(2.5), 8);
         return sealed(b);
       },
       who + "the curve of the bytes is refused: point 3: x = 2.5 is not greater than x = 2.5",
       40 + 16 * 3},
      {"a y that is not finite",
       [](Bytes b) {
         putWord(b, 40 + 8, std::bit_cast<std::uint64_t>(std::numeric_limits<double>::infinity()),
                 8);
         return sealed(b);
       },
       who + "the curve of the bytes is refused: point 0: y is not a finite number: inf", 40},
      {"too few points for the ends",
       [](Bytes b) {
         putWord(b, 32, 3, 8);
         b.erase(b.begin() + 40 + 48, b.begin() + 40 + 80);
         return sealed(b);
       },
       who + "the curve of the bytes is refused: needs at least 4 points, found 3", 40 + 48},
  };
  for (const BadBytes& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bad = c.spoil(good);
    try {
      (void)Curve::fromBytes(bad);
      ADD_FAILURE() << "taken";
    } catch (const InvalidBytes& refusal) {
      EXPECT_EQ(std::string(refusal.what()).rfind(c.message, 0), 0U) << refusal.what();
      EXPECT_EQ(refusal.offset(), c.offset);
    }
  }
  // Every cut, and every single bit changed, is refused.
  for (std::size_t size = 0; size < good.size(); ++size) {
    EXPECT_THROW((void)Curve::fromBytes(std::span(good).first(size)), InvalidBytes) << size;
  }
  for (std::size_t i = 0; i < good.size(); ++i) {
    for (int bit = 0; bit < 8; ++bit) {
      Bytes changed = good;
      changed[i] ^= static_cast<std::byte>(1U << bit);
      EXPECT_THROW((void)Curve::fromBytes(changed), InvalidBytes) << "byte " << i << " bit " << bit;
    }
  }
}

// offset() is the first byte at fault: for a slope that is not finite, the slope's own field
// (clamped's in the header at 16 and 24, hermite's after the n points at 40 + 16 n + 8 k),
// not the first point's.
TEST(CurveBytes, ASlopeThatIsNotFiniteIsNamedAtItsField) {
  const std::vector<spline::Point> points{{0, 1}, {1, 3}, {2.5, 2}, {3, 0.5}, {4, 1}};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<double> slopes{1, -1, 0.5, 2, 0};
  const Bytes clamped = Curve(points, Ends::clamped(1.0, -2.0)).toBytes();
  const Bytes hermite = Curve(points, spline::Method::hermite(slopes)).toBytes();
  ASSERT_EQ(hermite.size(), 40U + 80 + 40 + 8);
  struct Case {
    const Bytes* good;
    std::size_t at;  // the field spoilt, and the offset expected
    double value;
  };
  const std::array<Case, 5> cases{{
      {&clamped, 16, nan},
      {&clamped, 24, inf},
      {&hermite, 40 + 80, nan},
      {&hermite, 40 + 80 + 8 * 3, -inf},
      {&hermite, 40 + 80 + 8 * 4, nan},
  }};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    Bytes spoilt = *c.good;
    putWord(spoilt, c.at, std::bit_cast<std::uint64_t>(c.value), 8);
    try {
      (void)Curve::fromBytes(sealed(spoilt));
      ADD_FAILURE() << "a slope that is not finite was taken";
    } catch (const InvalidBytes& refusal) {
      EXPECT_EQ(refusal.offset(), c.at) << refusal.what();
    }
  }
  // A point at fault is still named before a slope: its own x or y.
  Bytes spoilt = hermite;
  putWord(spoilt, 40 + 16 * 2 + 8, std::bit_cast<std::uint64_t>(nan), 8);
  putWord(spoilt, 40 + 80, std::bit_cast<std::uint64_t>(nan), 8);
  try {
    (void)Curve::fromBytes(sealed(spoilt));
    ADD_FAILURE() << "a y that is not finite was taken";
  } catch (const InvalidBytes& refusal) {
    EXPECT_EQ(refusal.offset(), 40U + 16 * 2) << refusal.what();
  }
}

TEST(CurveBytes, AFitsCoefficientsAreCheckedAndACurveIsNoFit) {
  const std::vector<spline::Point> points{{0, 1}, {1, 3}, {2.5, 2}, {3, 0.5}, {4, 1}};
  const spline::SmoothedCurve fit = spline::smooth(points, spline::Smoothing::lambda(0.5));
  Bytes bytes = spline::toBytes(fit);
  // 40 header, 5 points, 4 segments of a, b, c, d, the fit's 40 and the checksum.
  ASSERT_EQ(bytes.size(), 40U + 80 + 128 + 40 + 8);
  Bytes spoilt = bytes;
  putWord(spoilt, 40 + 80 + 32 + 8,
          std::bit_cast<std::uint64_t>(std::numeric_limits<double>::quiet_NaN()), 8);
  try {
    (void)spline::smoothedFromBytes(sealed(spoilt));
    ADD_FAILURE() << "a NaN coefficient was taken";
  } catch (const InvalidBytes& refusal) {
    EXPECT_STREQ(refusal.what(),
                 "spline::smoothedFromBytes: the coefficient at 160 is not a finite number");
    EXPECT_EQ(refusal.offset(), 160U);
  }
  spoilt = bytes;
  putWord(spoilt, 40 + 80 + 128, std::bit_cast<std::uint64_t>(-1.0), 8);
  EXPECT_THROW((void)spline::smoothedFromBytes(sealed(spoilt)), InvalidBytes);
  // A fit's curve is a natural spline.
  spoilt = fit.curve.toBytes();
  spoilt[14] = std::byte{0};
  try {
    (void)Curve::fromBytes(sealed(spoilt));
    ADD_FAILURE() << "a fit's curve with other ends was taken";
  } catch (const InvalidBytes& refusal) {
    EXPECT_EQ(std::string(refusal.what()),
              "spline::Curve::fromBytes: a smoothing fit's curve is a spline with natural ends, "
              "and the bytes give spline with ends " +
                  std::string(spline::nameOf(Ends::Kind::straightLast)));
  }
  try {
    (void)spline::smoothedFromBytes(Curve(points).toBytes());
    ADD_FAILURE() << "a curve was taken for a fit";
  } catch (const InvalidBytes& refusal) {
    EXPECT_STREQ(refusal.what(),
                 "spline::smoothedFromBytes: the bytes are of a curve, not of a smoothing fit");
  }
}

}  // namespace
