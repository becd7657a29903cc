// The batch calls of spline/batch.hpp: every curve of a batch is its series' own Curve to
// the last bit, for every method and kind of ends, both layouts and any number of threads,
// and every answer of evaluateMany the bits of that curve's own call.

#include "spline/batch.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "same_bits.hpp"
#include "same_curve.hpp"
#include "spline/curve.hpp"
#include "spline/method.hpp"
#include "spline/smoothing.hpp"

namespace {

using spline::Batch;
using spline::Curve;
using spline::Ends;
using spline::Extrapolate;
using spline::Layout;
using spline::Method;
using spline::Quantity;

// Curves a and b are the same to the last bit: points, coefficients, method and slopes.
void expectSameCurve(const Curve& a, const Curve& b) {
  expectSameCurveBits(a, b);
  if (::testing::Test::HasFatalFailure()) {
    return;
  }
  ASSERT_EQ(a.method().slopes().size(), b.method().slopes().size());
  for (std::size_t i = 0; i < a.method().slopes().size(); ++i) {
    EXPECT_TRUE(sameBits(a.method().slopes()[i], b.method().slopes()[i])) << "slope " << i;
  }
}

// A way of making curves, with what its series need: equal ends for periodic, and one
// slope a point (its own for each series) for hermite.
struct MethodCase {
  const char* name;
  std::function<Method(std::span<const double> slopes)> make;
  bool periodic = false;
  bool hermite = false;
};

const std::vector<MethodCase>& methodCases() {
  static const std::vector<MethodCase> cases{
      {"spline straightLast", [](auto) { return Method::spline(Ends::straightLast()); }},
      {"spline natural", [](auto) { return Method::spline(Ends::natural()); }},
      {"spline clamped", [](auto) { return Method::spline(Ends::clamped(0.75, -2.5)); }},
      {"spline notAKnot", [](auto) { return Method::spline(Ends::notAKnot()); }},
      {"spline periodic", [](auto) { return Method::spline(Ends::periodic()); }, true},
      {"pchip", [](auto) { return Method::pchip(); }},
      {"akima", [](auto) { return Method::akima(); }},
      {"makima", [](auto) { return Method::makima(); }},
      {"steffen", [](auto) { return Method::steffen(); }},
      {"hermite", [](std::span<const double> s) { return Method::hermite(s); }, false, true},
      {"linear", [](auto) { return Method::linear(); }},
      {"previous", [](auto) { return Method::previous(); }},
      {"next", [](auto) { return Method::next(); }},
      {"nearest", [](auto) { return Method::nearest(); }},
  };
  return cases;
}

// count series of n random points over one increasing x (with steps of very different
// sizes, so that the local methods' cases are met), each series contiguous.
struct Series {
  std::vector<double> x;
  std::vector<double> ys;      // series s at [s * n + i]
  std::vector<double> slopes;  // the same, for hermite
};

Series randomSeries(std::mt19937_64& random, std::size_t count, std::size_t n, bool periodic) {
  std::uniform_real_distribution<double> step(0.01, 3.0);
  std::uniform_real_distribution<double> value(-50.0, 50.0);
  Series made;
  double x = value(random);
  for (std::size_t i = 0; i < n; ++i) {
    made.x.push_back(x);
    x += step(random) * (i % 7 == 3 ? 40.0 : 1.0);
  }
  for (std::size_t s = 0; s < count; ++s) {
    for (std::size_t i = 0; i < n; ++i) {
      // Some flat stretches, for akima's and steffen's cases of equal secants.
      made.ys.push_back(i % 11 == 5 && i > 0 ? made.ys.back() : value(random));
      made.slopes.push_back(value(random) / 10.0);
    }
    if (periodic) {
      made.ys[s * n + n - 1] = made.ys[s * n];
    }
  }
  return made;
}

// The same numbers laid out by point: value i of series s at [i * count + s].
std::vector<double> byPoint(std::span<const double> bySeries, std::size_t count) {
  const std::size_t n = bySeries.size() / count;
  std::vector<double> out(bySeries.size());
  for (std::size_t s = 0; s < count; ++s) {
    for (std::size_t i = 0; i < n; ++i) {
      out[i * count + s] = bySeries[s * n + i];
    }
  }
  return out;
}

TEST(ManyCurves, EachCurveIsItsSeriesOwnCurveForEveryMethodLayoutAndThreadCount) {
  constexpr std::size_t kCount = 23;
  constexpr std::size_t kPoints = 41;
  std::mt19937_64 random(0x33b1);
  for (const MethodCase& c : methodCases()) {
    SCOPED_TRACE(c.name);
    const Series series = randomSeries(random, kCount, kPoints, c.periodic);
    std::vector<Curve> singles;
    for (std::size_t s = 0; s < kCount; ++s) {
      const std::span<const double> y = std::span(series.ys).subspan(s * kPoints, kPoints);
      singles.emplace_back(series.x, y,
                           c.make(std::span(series.slopes).subspan(s * kPoints, kPoints)));
    }
    for (const Layout layout : {Layout::bySeries, Layout::byPoint}) {
      const std::vector<double> ys =
          layout == Layout::bySeries ? series.ys : byPoint(series.ys, kCount);
      const std::vector<double> slopes =
          layout == Layout::bySeries ? series.slopes : byPoint(series.slopes, kCount);
      for (const int threads : {1, 4, 0}) {
        SCOPED_TRACE("layout " + std::to_string(static_cast<int>(layout)) + ", threads " +
                     std::to_string(threads));
        const std::vector<Curve> batch = spline::buildMany(
            series.x, ys, c.make(slopes), spline::Ties::refuse, Batch{threads, layout});
        ASSERT_EQ(batch.size(), kCount);
        for (std::size_t s = 0; s < kCount; ++s) {
          SCOPED_TRACE("series " + std::to_string(s));
          expectSameCurve(batch[s], singles[s]);
        }
      }
    }
  }
}

TEST(ManyCurves, HermiteSlopesOneAPointAreEverySeriesOwn) {
  std::mt19937_64 random(0x33b2);
  const Series series = randomSeries(random, 5, 12, false);
  const std::span<const double> shared = std::span(series.slopes).first(12);
  const std::vector<Curve> batch = spline::buildMany(series.x, series.ys, Method::hermite(shared));
  for (std::size_t s = 0; s < 5; ++s) {
    expectSameCurve(batch[s], Curve(series.x, std::span(series.ys).subspan(s * 12, 12),
                                    Method::hermite(shared)));
  }
  EXPECT_THROW((void)spline::buildMany(series.x, series.ys,
                                       Method::hermite(std::span(series.slopes).first(13))),
               std::invalid_argument);
}

TEST(ManyCurves, SeriesOfTheirOwnXWithTiesAreTheirOwnCurves) {
  std::mt19937_64 random(0x33b3);
  std::uniform_int_distribution<int> length(4, 60);
  std::uniform_int_distribution<int> repeat(0, 3);
  std::uniform_real_distribution<double> value(-5.0, 5.0);
  std::vector<std::vector<double>> xs(40);
  std::vector<std::vector<double>> ys(40);
  std::vector<double> slopes;
  for (std::size_t s = 0; s < xs.size(); ++s) {
    double x = value(random);
    const int n = length(random);
    for (int i = 0; i < n; ++i) {
      xs[s].push_back(x);
      ys[s].push_back(value(random));
      slopes.push_back(value(random));
      x += repeat(random) == 0 ? 0.0 : 0.5 + value(random) / 20.0;  // equal x, now and then
    }
  }
  const std::vector<std::span<const double>> xSpans(xs.begin(), xs.end());
  const std::vector<std::span<const double>> ySpans(ys.begin(), ys.end());
  for (const spline::Ties ties : {spline::Ties::mean, spline::Ties::first, spline::Ties::last}) {
    for (const bool hermite : {false, true}) {
      const Method method = hermite ? Method::hermite(slopes) : Method::makima();
      for (const int threads : {1, 3}) {
        const std::vector<Curve> batch =
            spline::buildMany(xSpans, ySpans, method, ties, Batch{threads});
        ASSERT_EQ(batch.size(), xs.size());
        std::size_t first = 0;
        for (std::size_t s = 0; s < xs.size(); ++s) {
          SCOPED_TRACE("series " + std::to_string(s));
          const Method own =
              hermite ? Method::hermite(std::span(slopes).subspan(first, xs[s].size())) : method;
          expectSameCurve(batch[s], Curve(xs[s], ys[s], own, ties));
          first += xs[s].size();
        }
      }
    }
  }
}

TEST(ManyCurves, TheLowestRefusedSeriesIsNamedWithItsPoint) {
  // Series 2 and 6 of 9 are refused (a NaN y at point 4, an infinite one at point 1); with
  // any number of threads the refusal is series 2's, as its own Curve words it.
  const std::vector<double> x{0, 1, 2, 3, 4, 5};
  std::vector<double> ys(9 * 6, 1.0);
  ys[2 * 6 + 4] = std::numeric_limits<double>::quiet_NaN();
  ys[6 * 6 + 1] = std::numeric_limits<double>::infinity();
  for (const int threads : {1, 2, 9}) {
    try {
      (void)spline::buildMany(x, ys, Method::pchip(), spline::Ties::refuse, Batch{threads});
      ADD_FAILURE() << "the NaN was taken";
    } catch (const spline::InvalidSeries& refusal) {
      EXPECT_EQ(refusal.series(), 2U);
      EXPECT_EQ(refusal.index(), 4U);
      EXPECT_STREQ(refusal.what(),
                   "spline::buildMany: series 2: point 4: y is not a finite number: nan");
    }
  }
  // Of their own x: x and y of different sizes are that series' refusal.
  const std::vector<double> shortY{1, 2, 3};
  const std::vector<std::span<const double>> xs{x, x};
  const std::vector<std::span<const double>> ySpans{std::span(ys).first(6), shortY};
  try {
    (void)spline::buildMany(xs, ySpans, Method::linear());
    ADD_FAILURE() << "the short y was taken";
  } catch (const spline::InvalidSeries& refusal) {
    EXPECT_EQ(refusal.series(), 1U);
    EXPECT_EQ(refusal.index(), 3U);
    EXPECT_STREQ(refusal.what(), "spline::buildMany: series 1: 6 x values but 3 y values");
  }
}

TEST(ManyCurves, SizesThatAreNoWholeSeriesAreRefused) {
  const std::vector<double> x{0, 1, 2, 3};
  const std::vector<double> ys(10, 1.0);
  const std::vector<double> none;
  const auto refusal = [](const std::function<void()>& call) -> std::string {
    try {
      call();
    } catch (const std::invalid_argument& e) {
      return e.what();
    }
    return "(taken)";
  };
  EXPECT_EQ(refusal([&] { (void)spline::buildMany(x, ys, Method::pchip()); }),
            "spline::buildMany: 10 y values are not a whole number of series of 4");
  EXPECT_EQ(refusal([&] { (void)spline::buildMany(none, none, Method::pchip()); }),
            "spline::buildMany: x is empty");
  EXPECT_EQ(refusal([&] {
              (void)spline::buildMany(x, std::span(ys).first(8), Method::pchip(),
                                      spline::Ties::refuse, Batch{-1});
            }),
            "spline::buildMany: threads = -1 is below 0");
  const std::vector<std::span<const double>> two{x, x};
  const std::vector<std::span<const double>> one{x};
  EXPECT_EQ(refusal([&] { (void)spline::buildMany(two, one, Method::pchip()); }),
            "spline::buildMany: 2 series of x but 1 of y");
  // No series at all is no curve.
  EXPECT_TRUE(spline::buildMany(x, none, Method::pchip()).empty());
}

TEST(ManyCurves, EvaluateManyHasEachCurvesBitsInBothLayouts) {
  std::mt19937_64 random(0x33b4);
  constexpr std::size_t kCount = 17;
  const Series series = randomSeries(random, kCount, 90, false);
  const std::vector<Curve> curves = spline::buildMany(series.x, series.ys, Method::akima());
  // Within the points and beyond them, sorted and not, more x than an eighth of the
  // segments (the indexed path of Curve::values) and fewer.
  std::uniform_real_distribution<double> at(series.x.front() - 20.0, series.x.back() + 20.0);
  for (const std::size_t nx : {std::size_t{5}, std::size_t{300}}) {
    std::vector<double> x(nx);
    for (double& v : x) {
      v = at(random);
    }
    for (const Quantity what : {Quantity::value, Quantity::slope, Quantity::secondDerivative}) {
      for (const Layout layout : {Layout::bySeries, Layout::byPoint}) {
        for (const int threads : {1, 4}) {
          const std::vector<double> out =
              spline::evaluateMany(curves, x, what, Extrapolate::linear(), Batch{threads, layout});
          ASSERT_EQ(out.size(), kCount * nx);
          for (std::size_t s = 0; s < kCount; ++s) {
            for (std::size_t i = 0; i < nx; ++i) {
              const double single = what == Quantity::value
                                        ? curves[s].value(x[i], Extrapolate::linear())
                                    : what == Quantity::slope
                                        ? curves[s].slope(x[i], Extrapolate::linear())
                                        : curves[s].secondDerivative(x[i], Extrapolate::linear());
              const std::size_t place = layout == Layout::bySeries ? s * nx + i : i * kCount + s;
              ASSERT_TRUE(sameBits(out[place], single)) << "curve " << s << ", x[" << i << "]";
            }
          }
        }
      }
    }
  }
}

// Curves over one x find each x's segment once for all of them; a curve among them whose x
// differ (inside the range, or in the range itself) is evaluated by its own call. Every
// answer is the single call's, at the knots' own x, between them and beyond both ends,
// under every rule, in both layouts and on any number of threads.
TEST(ManyCurves, EvaluateManyOfCurvesSharingXHasEachCurvesBits) {
  std::mt19937_64 random(0x35e1);
  for (const bool periodic : {false, true}) {
    constexpr std::size_t kCount = 150;  // more than a block of series
    constexpr std::size_t kPoints = 80;
    const Series series = randomSeries(random, kCount, kPoints, periodic);
    const Method method = periodic ? Method::spline(Ends::periodic()) : Method::steffen();
    std::vector<Curve> curves = spline::buildMany(series.x, series.ys, method);
    // Curve 7 with a knot moved (the same range), curve 100 with its last knot further on.
    for (const std::size_t odd : {std::size_t{7}, std::size_t{100}}) {
      std::vector<double> x(series.x);
      if (odd == 7) {
        x[40] = 0.5 * (x[40] + x[41]);
      } else {
        x.back() += 1.0;
      }
      const std::span<const double> y(series.ys.data() + odd * kPoints, kPoints);
      curves[odd] = Curve(x, y, method);
    }
    std::vector<double> at(series.x);  // every knot's x
    std::uniform_real_distribution<double> anywhere(series.x.front() - 30.0,
                                                    series.x.back() + 30.0);
    for (int i = 0; i < 200; ++i) {
      at.push_back(anywhere(random));
    }
    at.push_back(series.x.back() + 0.5);  // beyond curve 0's points, within curve 100's
    std::shuffle(at.begin(), at.end(), random);
    const std::vector<Extrapolate> rules =
        periodic ? std::vector<Extrapolate>{Extrapolate::periodic(), Extrapolate::linear()}
                 : std::vector<Extrapolate>{Extrapolate::cubic(), Extrapolate::linear(),
                                            Extrapolate::constant()};
    for (const Extrapolate how : rules) {
      for (const Quantity what : {Quantity::value, Quantity::slope, Quantity::secondDerivative}) {
        for (const Layout layout : {Layout::bySeries, Layout::byPoint}) {
          for (const int threads : {1, 3}) {
            const std::vector<double> out =
                spline::evaluateMany(curves, at, what, how, Batch{threads, layout});
            for (std::size_t s = 0; s < kCount; ++s) {
              for (std::size_t i = 0; i < at.size(); ++i) {
                const double single = what == Quantity::value ? curves[s].value(at[i], how)
                                      : what == Quantity::slope
                                          ? curves[s].slope(at[i], how)
                                          : curves[s].secondDerivative(at[i], how);
                const std::size_t place =
                    layout == Layout::bySeries ? s * at.size() + i : i * kCount + s;
                ASSERT_TRUE(sameBits(out[place], single))
                    << "curve " << s << ", x[" << i << "] = " << at[i];
              }
            }
          }
        }
      }
    }
  }
}

// A curve of the same range and x whose method does not take the periodic rule is refused
// with its number, as each curve's check refuses it.
TEST(ManyCurves, EvaluateManyOfCurvesSharingXRefusesTheRuleOfALaterCurve) {
  const std::vector<double> x{0, 1, 2, 3};
  const std::vector<double> y{1, 2, 0, 1};
  std::vector<Curve> curves(3, Curve(x, y, Method::spline(Ends::periodic())));
  curves[2] = Curve(x, y, Method::spline(Ends::natural()));
  const std::vector<double> at{0.5, 5.0};
  std::vector<double> out(6, -7.0);
  try {
    spline::evaluateMany(curves, at, out, Quantity::value, Extrapolate::periodic());
    ADD_FAILURE() << "the periodic rule was taken for curve 2";
  } catch (const std::invalid_argument& refusal) {
    EXPECT_EQ(std::string(refusal.what()).rfind("spline::evaluateMany (values): curve 2: ", 0), 0U)
        << refusal.what();
  }
  EXPECT_EQ(out, std::vector<double>(6, -7.0));
}

TEST(ManyCurves, EvaluateManyRefusesBeforeItWrites) {
  // Curve 1 ends at x = 2, so x = 3 is outside it; curve 0 and 2 reach x = 4.
  const std::vector<double> x4{0, 1, 2, 4};
  const std::vector<double> x2{0, 1, 2};
  const std::vector<double> y4{1, 2, 0, 3};
  const std::vector<double> y2{1, 2, 0};
  const std::vector<std::span<const double>> xs{x4, x2, x4};
  const std::vector<std::span<const double>> ys{y4, y2, y4};
  const std::vector<Curve> curves = spline::buildMany(xs, ys, Method::linear());
  const std::vector<double> at{0.5, 3.0};
  for (const int threads : {1, 3}) {
    std::vector<double> out(6, -7.0);
    try {
      spline::evaluateMany(curves, at, out, Quantity::slope, Extrapolate::refuse(), Batch{threads});
      ADD_FAILURE() << "x = 3 was taken for curve 1";
    } catch (const spline::OutsideRange& refusal) {
      EXPECT_STREQ(refusal.what(),
                   "spline::evaluateMany (slopes): curve 1: x[1] = 3 is outside the points' "
                   "range [0, 2]");
    }
    EXPECT_EQ(out, std::vector<double>(6, -7.0));
  }
  // Beyond the points by a rule, the same call answers: curve 1's slope at 3 is its last
  // segment's, (0 - 2) / (2 - 1) = -2; curve 0's at 3 is (3 - 0) / (4 - 2) = 1.5.
  std::vector<double> out(6);
  spline::evaluateMany(curves, at, out, Quantity::slope, Extrapolate::linear());
  EXPECT_EQ(out, (std::vector<double>{1.0, 1.5, 1.0, -2.0, 1.0, 1.5}));
  // A periodic rule for curves without periodic ends, and a buffer of the wrong size.
  EXPECT_THROW(spline::evaluateMany(curves, at, out, Quantity::value, Extrapolate::periodic()),
               std::invalid_argument);
  std::vector<double> small(5);
  EXPECT_THROW(spline::evaluateMany(curves, at, small), std::invalid_argument);
}

TEST(ManyCurves, SmoothManyFitsEachSeriesAsSmoothDoes) {
  std::mt19937_64 random(0x33b5);
  constexpr std::size_t kCount = 9;
  constexpr std::size_t kPoints = 30;
  Series series = randomSeries(random, kCount, kPoints, false);
  // Repeated x, merged by the fit: points 10 and 11 share an x.
  series.x[11] = series.x[10];
  std::uniform_real_distribution<double> weight(0.5, 3.0);
  std::vector<double> weights(kCount * kPoints);
  for (double& w : weights) {
    w = weight(random);
  }
  const std::vector<spline::Smoothing> hows{spline::Smoothing::gcv(),
                                            spline::Smoothing::degreesOfFreedom(6.5),
                                            spline::Smoothing::lambda(0.25)};
  for (const spline::Smoothing& how : hows) {
    for (const int threads : {1, 4}) {
      const std::vector<spline::SmoothedCurve> fits =
          spline::smoothMany(series.x, byPoint(series.ys, kCount), byPoint(weights, kCount), how,
                             Batch{threads, Layout::byPoint});
      ASSERT_EQ(fits.size(), kCount);
      for (std::size_t s = 0; s < kCount; ++s) {
        SCOPED_TRACE("series " + std::to_string(s));
        std::vector<spline::Point> points(kPoints);
        for (std::size_t i = 0; i < kPoints; ++i) {
          points[i] = {series.x[i], series.ys[s * kPoints + i]};
        }
        const spline::SmoothedCurve single =
            spline::smooth(points, std::span(weights).subspan(s * kPoints, kPoints), how);
        expectSameCurve(fits[s].curve, single.curve);
        EXPECT_TRUE(sameBits(fits[s].lambda, single.lambda));
        EXPECT_TRUE(sameBits(fits[s].degreesOfFreedom, single.degreesOfFreedom));
        EXPECT_TRUE(sameBits(fits[s].gcv, single.gcv));
        EXPECT_TRUE(sameBits(fits[s].rss, single.rss));
        EXPECT_EQ(fits[s].merged, 1U);
      }
    }
  }
  // Series 4's refusal is named: a negative weight.
  weights[4 * kPoints + 7] = -1.0;
  try {
    (void)spline::smoothMany(series.x, series.ys, weights, spline::Smoothing::gcv());
    ADD_FAILURE() << "the weight -1 was taken";
  } catch (const spline::InvalidSeries& refusal) {
    EXPECT_EQ(refusal.series(), 4U);
    EXPECT_EQ(refusal.index(), 7U);
    EXPECT_STREQ(refusal.what(),
                 "spline::smoothMany: series 4: point 7: the weight -1 is not a finite number of "
                 "at least 0");
  }
  // A smoothing rule that no series can meet is named with the first series.
  try {
    (void)spline::smoothMany(series.x, series.ys, {}, spline::Smoothing::lambda(-1.0));
    ADD_FAILURE() << "lambda -1 was taken";
  } catch (const std::invalid_argument& refusal) {
    EXPECT_EQ(std::string(refusal.what()).rfind("spline::smoothMany: series 0: lambda = -1", 0), 0U)
        << refusal.what();
  }
}

}  // namespace
