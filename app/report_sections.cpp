#include "report_sections.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>

#include "report_blocks.hpp"
#include "report_writer.hpp"
#include "spline/cubic_spline.hpp"
#include "spline/interpolate.hpp"
#include "spline/point.hpp"
#include "spline/smoothing.hpp"

// Each section's rows and values, for the records of report_sections.hpp: what a section's
// rows read is here and nowhere else.

namespace app::detail {

EvaluationRows::EvaluationRows(const ReportBlocks& blocks, std::int64_t first)
    : blocks_(blocks), row_(first) {
  // Beyond the listed rows: the part and the index of the first row.
  std::int64_t rest = row_ - static_cast<std::int64_t>(blocks_.layout().at.size());
  const std::span<const EvenRows> even = blocks_.layout().even;
  while (rest > 0 && part_ < even.size() && rest >= even[part_].count) {
    rest -= even[part_].count;
    ++part_;
  }
  index_ = std::max<std::int64_t>(rest, 0);
}

EvaluationRow EvaluationRows::take() {
  const ReportLayout& layout = blocks_.layout();
  EvaluationRow row;
  if (row_ < static_cast<std::int64_t>(layout.at.size())) {
    const auto i = static_cast<std::size_t>(row_++);
    row.x = layout.at[i];
    row.y = layout.atY[i];
    if (layout.derivatives) {
      row.dy = layout.atDy[i];
      row.d2y = layout.atD2y[i];
    }
    row.beyond = !layout.beyond.empty() && layout.beyond[i] != 0;
    return row;
  }
  while (index_ == layout.even[part_].count) {  // the part is done: the next one's first row
    ++part_;
    index_ = 0;
    searched_ = false;
  }
  const spline::CubicSpline& curve = blocks_.curve();
  const std::span<const spline::Point> points = blocks_.points();
  row.x = layout.even[part_].x(index_++);
  segment_ = searched_ ? spline::segmentFrom(curve, points, row.x, segment_)
                       : spline::segmentOf(curve, points, row.x);
  searched_ = true;
  const spline::SegmentAt segment(curve, points, segment_);
  row.y = segment.value(row.x);
  if (layout.derivatives) {
    row.dy = segment.slope(row.x);
    row.d2y = segment.secondDerivative(row.x);
  }
  return row;
}

std::int64_t inputRows(const ReportBlocks& blocks) {
  return static_cast<std::int64_t>(blocks.input().size());
}

// With a smoothing fit, each point's leverage and residual after it.
void fillInput(const ReportBlocks& blocks, Pass& /*pass*/, std::size_t first, std::size_t count,
               double* values, std::uint8_t* /*marks*/) {
  const spline::SmoothedCurve* fit = blocks.layout().smoothing;
  std::size_t i = first;
  for (const spline::Point& point : blocks.input().subspan(first, count)) {
    *values++ = point.x;
    *values++ = point.y;
    if (fit != nullptr) {
      *values++ = fit->leverages[i];
      *values++ = fit->residuals[i];
    }
    ++i;
  }
}

namespace {

// se, lower, upper, plower, pupper of the band at x, where the curve is y: se the standard
// error, the confidence band y -/+ z se, the prediction band y -/+ z sqrt(se^2 + sigma^2).
double* bandValues(const ReportBlocks& blocks, Pass& pass, double x, double y, double* values) {
  const ReportLayout& layout = blocks.layout();
  if (!pass.band.has_value()) {
    pass.band.emplace(spline::detail::bandWalk(*layout.smoothing, layout.bandExtrapolate));
  }
  const double sigma2 = pass.band->sigma2();
  const double variance = pass.band->variance(x);
  const double se = std::sqrt(sigma2 * variance);
  const double half = layout.bandZ * se;
  const double predicted = layout.bandZ * std::sqrt(se * se + sigma2);
  *values++ = se;
  *values++ = y - half;
  *values++ = y + half;
  *values++ = y - predicted;
  *values++ = y + predicted;
  return values;
}

}  // namespace

std::int64_t smoothingRows(const ReportBlocks& blocks) {
  return static_cast<std::int64_t>(kSmoothingRows.size()) - (blocks.layout().cvScore ? 0 : 1);
}

// What the fit chose, in the order of kSmoothingRows; the count of merged points is exact
// as a double (it is below 2^53).
void fillSmoothing(const ReportBlocks& blocks, Pass& /*pass*/, std::size_t first, std::size_t count,
                   double* values, std::uint8_t* /*marks*/) {
  const spline::SmoothedCurve& fit = *blocks.layout().smoothing;
  const std::array<double, kSmoothingRows.size()> all{
      fit.lambda, fit.degreesOfFreedom, fit.gcv, fit.rss, static_cast<double>(fit.merged), fit.cv};
  for (std::size_t i = first; i < first + count; ++i) {
    *values++ = all[i];
  }
}

std::int64_t coefficientRows(const ReportBlocks& blocks) {
  return static_cast<std::int64_t>(blocks.curve().pointCount) - 1;
}

void fillCoefficients(const ReportBlocks& blocks, Pass& /*pass*/, std::size_t first,
                      std::size_t count, double* values, std::uint8_t* /*marks*/) {
  const spline::CubicSpline& curve = blocks.curve();
  for (std::size_t i = first; i < first + count; ++i) {
    *values++ = curve.a[i];
    *values++ = curve.b[i];
    *values++ = curve.c[i];
    *values++ = curve.d[i];
  }
}

std::int64_t interpolationRows(const ReportBlocks& blocks) {
  return blocks.layout().samplesPerSegment * coefficientRows(blocks) + 1;
}

void fillInterpolation(const ReportBlocks& blocks, Pass& pass, std::size_t /*first*/,
                       std::size_t count, double* values, std::uint8_t* /*marks*/) {
  // On a copy of the walk, which the stores of values cannot reach, so that it stays in
  // registers.
  spline::SampleWalk walk = *pass.walk;
  const bool band = blocks.layout().band;
  for (std::size_t i = 0; i < count; ++i, walk.advance()) {
    const spline::Point sample = walk.current();
    *values++ = sample.x;
    *values++ = sample.y;
    if (band) {
      values = bandValues(blocks, pass, sample.x, sample.y, values);
    }
  }
  *pass.walk = walk;
}

std::int64_t evaluationRows(const ReportBlocks& blocks) {
  auto rows = static_cast<std::int64_t>(blocks.layout().at.size());
  for (const EvenRows& even : blocks.layout().even) {
    rows += even.count;
  }
  return rows;
}

// Marked 1 beyond the points.
void fillEvaluation(const ReportBlocks& blocks, Pass& pass, std::size_t first, std::size_t count,
                    double* values, std::uint8_t* marks) {
  if (!pass.evaluation.has_value()) {
    pass.evaluation.emplace(blocks, static_cast<std::int64_t>(first));
  }
  const bool derivatives = blocks.layout().derivatives;
  const bool band = blocks.layout().band;
  for (std::size_t i = 0; i < count; ++i) {
    const EvaluationRow row = pass.evaluation->take();
    *values++ = row.x;
    *values++ = row.y;
    if (derivatives) {
      *values++ = row.dy;
      *values++ = row.d2y;
    }
    if (band) {
      values = bandValues(blocks, pass, row.x, row.y, values);
    }
    marks[i] = row.beyond ? 1 : 0;
  }
}

std::int64_t integralRows(const ReportBlocks& blocks) {
  return static_cast<std::int64_t>(blocks.layout().integrals.size());
}

void fillIntegrals(const ReportBlocks& blocks, Pass& /*pass*/, std::size_t first, std::size_t count,
                   double* values, std::uint8_t* /*marks*/) {
  for (const IntegralRow& integral : blocks.layout().integrals.subspan(first, count)) {
    *values++ = integral.a;
    *values++ = integral.b;
    *values++ = integral.area;
  }
}

std::int64_t solveRows(const ReportBlocks& blocks) {
  return static_cast<std::int64_t>(blocks.layout().solves.size());
}

// Marked 1 at an end of a constant stretch.
void fillSolves(const ReportBlocks& blocks, Pass& /*pass*/, std::size_t first, std::size_t count,
                double* values, std::uint8_t* marks) {
  for (const SolveRow& root : blocks.layout().solves.subspan(first, count)) {
    *values++ = root.y;
    *values++ = root.x;
    *marks++ = root.constant ? 1 : 0;
  }
}

std::int64_t extremaRows(const ReportBlocks& blocks) {
  return static_cast<std::int64_t>(blocks.layout().extrema.size());
}

// Marked 1 at a maximum, 0 at a minimum.
void fillExtrema(const ReportBlocks& blocks, Pass& /*pass*/, std::size_t first, std::size_t count,
                 double* values, std::uint8_t* marks) {
  for (const ExtremumRow& turn : blocks.layout().extrema.subspan(first, count)) {
    *values++ = turn.x;
    *values++ = turn.y;
    *marks++ = turn.maximum ? 1 : 0;
  }
}

}  // namespace app::detail
