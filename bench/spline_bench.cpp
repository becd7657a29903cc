// The stages of one run, each on its own: the coefficients (with the spline's creation),
// the sampling, and the formatting of the whole report into memory.

#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "input_points.hpp"
#include "report.hpp"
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

}  // namespace
