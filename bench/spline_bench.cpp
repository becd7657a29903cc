// The stages of one run, each on its own: the coefficients (with the spline's creation),
// the sampling, and the formatting of the whole report into memory; then, at a million
// points, the tridiagonal elimination and the formatting of the report's rows; and the cost
// of one number, formatted at six digits and exactly, and read; and the library's smallest
// call, spline::Curve::value, with the caller in IEEE's default modes and in -ffast-math's,
// where the guard of platform/floating_point.hpp sets and restores the control register.

#include <benchmark/benchmark.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

#include "input/number.hpp"
#include "input_points.hpp"
#include "platform/number_format.hpp"
#include "platform/parallel.hpp"
#include "report.hpp"
#include "report_writer.hpp"
#include "spline/cubic_spline.hpp"
#include "spline/curve.hpp"
#include "spline/interpolate.hpp"
#include "spline/roots.hpp"
#include "spline/run_curve.hpp"
#include "spline/smoothing.hpp"

namespace {

void computeCoefficients(benchmark::State& state) {
  for (auto _ : state) {
    spline::CubicSpline curve;
    spline::computeCoefficients(curve, app::kInputPoints);
    benchmark::DoNotOptimize(curve.c[0]);
  }
}
BENCHMARK(computeCoefficients);

void interpolate(benchmark::State& state) {
  spline::CubicSpline curve;
  spline::computeCoefficients(curve, app::kInputPoints);
  std::array<spline::Point, app::kTableSize> table{};
  for (auto _ : state) {
    spline::interpolate(curve, app::kInputPoints, table);
    benchmark::DoNotOptimize(table.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(interpolate);

void formatReport(benchmark::State& state) {
  spline::CubicSpline curve;
  spline::computeCoefficients(curve, app::kInputPoints);
  std::array<spline::Point, app::kTableSize> table{};
  spline::interpolate(curve, app::kInputPoints, table);
  for (auto _ : state) {
    std::string report;
    report.reserve(2048);
    app::appendInputSection(report, app::kInputPoints);
    app::appendCoefficientSection(report, curve);
    app::appendInterpolationSection(report, table);
    benchmark::DoNotOptimize(report.data());
  }
}
BENCHMARK(formatReport);

void wholeReport(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(app::makeReport());
  }
}
BENCHMARK(wholeReport);

constexpr int kMillion = 1000000;

// A million points with uneven gaps and a wavy y.
const std::vector<spline::Point>& millionPoints() {
  static const std::vector<spline::Point> points = [] {
    std::vector<spline::Point> p;
    p.reserve(kMillion);
    double x = 0;
    for (int i = 0; i < kMillion; ++i) {
      p.push_back({x, std::sin(i * 0.001) * 1000});
      x += 0.5 + 0.25 * std::cos(i * 0.37);
    }
    return p;
  }();
  return points;
}

void tridiagonalCoefficients(benchmark::State& state) {
  const std::vector<spline::Point>& points = millionPoints();
  spline::CubicSpline curve(kMillion);
  for (auto _ : state) {
    spline::computeCoefficients(curve, points, spline::Solver::tridiagonal);
    benchmark::DoNotOptimize(curve.c[kMillion / 2]);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kMillion);
}
BENCHMARK(tridiagonalCoefficients)->Unit(benchmark::kMillisecond);

// The O(n) solve for each kind of ends (the argument: 0 natural, 1 clamped, 2 not-a-knot,
// 3 periodic), at a million points whose last y is set to the first.
void coefficientsWithEnds(benchmark::State& state) {
  std::vector<spline::Point> points = millionPoints();
  points.back().y = points.front().y;
  const std::array<spline::Ends, 4> kinds{spline::Ends::natural(), spline::Ends::clamped(1, -1),
                                          spline::Ends::notAKnot(), spline::Ends::periodic()};
  const spline::Ends ends = kinds.at(static_cast<std::size_t>(state.range(0)));
  spline::CubicSpline curve(kMillion);
  for (auto _ : state) {
    spline::computeCoefficients(curve, points, ends, spline::Solver::tridiagonal);
    benchmark::DoNotOptimize(curve.c[kMillion / 2]);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kMillion);
}
BENCHMARK(coefficientsWithEnds)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// One smoothing fit with its lambda given (the five-diagonal system, the trace of the hat
// matrix and the curve through the fitted values), at a million points.
void smoothingFit(benchmark::State& state) {
  const std::vector<spline::Point>& points = millionPoints();
  for (auto _ : state) {
    spline::SmoothedCurve fit = spline::smooth(points, spline::Smoothing::lambda(100));
    benchmark::DoNotOptimize(fit.degreesOfFreedom);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kMillion);
}
BENCHMARK(smoothingFit)->Unit(benchmark::kMillisecond)->UseRealTime();

// The roots of one level and the extrema of a million-point curve, on one thread and on all
// of them; compare formatRows, the report of the same curve.
void rootsAndExtrema(benchmark::State& state) {
  const std::vector<spline::Point>& points = millionPoints();
  spline::CubicSpline curve(kMillion);
  spline::computeCoefficients(curve, points, spline::Solver::tridiagonal);
  const int threads = state.range(0) == 0 ? spline::platform::availableThreads() : 1;
  const spline::platform::Resources resources(threads);
  std::size_t found = 0;
  for (auto _ : state) {
    found += spline::detail::findRoots(curve, points, points[kMillion / 2].y, resources).size();
    found += spline::detail::findExtrema(curve, points, resources).size();
  }
  benchmark::DoNotOptimize(found);
  state.SetLabel(std::to_string(threads) + " threads");
}
BENCHMARK(rootsAndExtrema)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The report's rows for a million points (input, coefficients, samples: 14 million
// numbers), formatted into memory and dropped, on one thread and on all of them.
void formatRows(benchmark::State& state) {
  const spline::Curve curve = spline::detail::RunCurves::curve(
      millionPoints(), spline::Method::spline(spline::Ends::straightLast()), spline::Ties::refuse,
      spline::Solver::tridiagonal, spline::kSamplesPerSegment, spline::platform::Resources());
  const app::ReportLayout layout{
      {app::Section::input, app::Section::coefficient, app::Section::interpolation},
      4,
      false,
      {},
      {}};
  const int threads = state.range(0) == 0 ? spline::platform::availableThreads() : 1;
  std::size_t bytes = 0;
  for (auto _ : state) {
    app::writeReport(
        curve, layout,
        [&](std::string_view text) {
          bytes += text.size();
          return true;
        },
        spline::platform::Resources(threads));
  }
  benchmark::DoNotOptimize(bytes);
  state.SetLabel(std::to_string(threads) + " threads");
}
BENCHMARK(formatRows)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// 4096 numbers of the kinds a report holds: fixed-form values of either sign and
// exponent-form coefficients, each with 17 significant digits.
const std::vector<double>& reportLikeValues() {
  static const std::vector<double> values = [] {
    std::vector<double> v;
    std::uint64_t state = 0x9E3779B97F4A7C15U;
    for (int i = 0; i < 4096; ++i) {
      state = state * 6364136223846793005U + 1442695040888963407U;
      const double unit = static_cast<double>(state >> 11U) * 0x1p-53;  // [0, 1)
      const double scale = std::array{1e3, -1e3, 1e-6, -1e-3}[static_cast<std::size_t>(i % 4)];
      v.push_back(unit * scale);
    }
    return v;
  }();
  return values;
}

// Per number (items per second): "%g" at six digits, arg 0, or the exact text, arg 1.
void formatNumber(benchmark::State& state) {
  const std::vector<double>& values = reportLikeValues();
  std::vector<char> out(values.size() * (spline::platform::kMaxNumberChars + 1));
  const bool exact = state.range(0) == 1;
  for (auto _ : state) {
    char* p = out.data();
    for (const double value : values) {
      p = exact ? spline::platform::formatExact(p, value) : spline::platform::formatG(p, value);
      *p++ = ',';
    }
    benchmark::DoNotOptimize(p);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}
BENCHMARK(formatNumber)->Arg(0)->Arg(1);

// Per number: the 17-digit text of a value read back by input::readNumber.
void readNumber(benchmark::State& state) {
  std::vector<std::string> texts;
  for (const double value : reportLikeValues()) {
    std::array<char, 40> buffer{};
    const int length = std::snprintf(buffer.data(), buffer.size(), "%.17g", value);
    texts.emplace_back(buffer.data(), static_cast<std::size_t>(length));
  }
  for (auto _ : state) {
    double sum = 0;
    for (const std::string& text : texts) {
      sum += input::readNumber(text).value;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(texts.size()));
}
BENCHMARK(readNumber);

// Curve::value on the built-in points, each call at another x, and values over 1,000 x (the
// guard is made once a call, not once an x): argument 0 with the caller in IEEE's default
// modes (the guard reads the register and compares), 1 with flush-to-zero and
// denormals-are-zero on, as in a program built with -ffast-math (the guard writes the
// register on the way in and out).
void setCallerFlushing(benchmark::State& state) {
  if (state.range(0) == 0) {
    return;
  }
#if defined(__x86_64__)
  _mm_setcsr(_mm_getcsr() | 0x8040U);
#else
  state.SkipWithError("the flushing modes are set here on x86-64 only");
#endif
}

void clearCallerFlushing() {
#if defined(__x86_64__)
  _mm_setcsr(_mm_getcsr() & ~0x8040U);
#endif
}

void curveValue(benchmark::State& state) {
  const spline::Curve curve(app::kInputPoints);
  std::vector<double> at(1024);
  for (std::size_t i = 0; i < at.size(); ++i) {
    at[i] = curve.xMin() + (curve.xMax() - curve.xMin()) * static_cast<double>(i) / 1024.0;
  }
  setCallerFlushing(state);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(curve.value(at[i]));
    i = (i + 1) % at.size();
  }
  clearCallerFlushing();
}
BENCHMARK(curveValue)->Arg(0)->Arg(1);

void curveValues(benchmark::State& state) {
  const spline::Curve curve(app::kInputPoints);
  std::vector<double> at(1000);
  for (std::size_t i = 0; i < at.size(); ++i) {
    at[i] = curve.xMin() + (curve.xMax() - curve.xMin()) * static_cast<double>(i) / 1000.0;
  }
  std::vector<double> values(at.size());
  setCallerFlushing(state);
  for (auto _ : state) {
    curve.values(at, values);
    benchmark::DoNotOptimize(values.data());
    benchmark::ClobberMemory();
  }
  clearCallerFlushing();
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(at.size()));
}
BENCHMARK(curveValues)->Arg(0)->Arg(1);

}  // namespace
