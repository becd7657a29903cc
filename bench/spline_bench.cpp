// The stages of one run, each on its own: the coefficients (with the spline's creation),
// the sampling, and the formatting of the whole report into memory; then, at a million
// points, the tridiagonal elimination and the formatting of the report's rows.

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "input_points.hpp"
#include "platform/parallel.hpp"
#include "report.hpp"
#include "report_writer.hpp"
#include "spline/cubic_spline.hpp"
#include "spline/interpolate.hpp"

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
  std::array<spline::Point, spline::kTableSize> table{};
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
  std::array<spline::Point, spline::kTableSize> table{};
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

// The report's rows for a million points (input, coefficients, samples: 14 million
// numbers), formatted into memory and dropped, on one thread and on all of them.
void formatRows(benchmark::State& state) {
  const std::vector<spline::Point>& points = millionPoints();
  spline::CubicSpline curve(kMillion);
  spline::computeCoefficients(curve, points, spline::Solver::tridiagonal);
  const app::ReportLayout layout{
      {app::Section::input, app::Section::coefficient, app::Section::interpolation},
      4,
      false,
      {},
      {}};
  const int threads = state.range(0) == 0 ? platform::availableThreads() : 1;
  std::size_t bytes = 0;
  for (auto _ : state) {
    app::writeReport(
        curve, points, layout,
        [&](std::string_view text) {
          bytes += text.size();
          return true;
        },
        threads);
  }
  benchmark::DoNotOptimize(bytes);
  state.SetLabel(std::to_string(threads) + " threads");
}
BENCHMARK(formatRows)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
