#pragma once

// The report for any points, written as it is formatted: in blocks of rows, formatted on
// several threads and written in order, so that memory stays bounded whatever the size.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "even_rows.hpp"
#include "platform/resources.hpp"
#include "report.hpp"
#include "spline/cubic_spline.hpp"
#include "spline/curve.hpp"
#include "spline/extrapolate.hpp"
#include "spline/interpolate.hpp"
#include "spline/point.hpp"
#include "spline/smoothing.hpp"

namespace app {

// One row of the integral section: the area under the curve from a to b.
struct IntegralRow {
  double a = 0.0;
  double b = 0.0;
  double area = 0.0;
};

// One row of the solve section: a root of the curve (spline::Root: x, and constant for an
// end of a stretch where the curve is constant and equal to y) with the y it was asked for.
struct SolveRow : spline::Root {
  double y = 0.0;
};

// One row of the extrema section: the curve's own record.
using ExtremumRow = spline::Extremum;

struct ReportLayout {
  std::vector<Section> sections;  // in the report's order
  int samplesPerSegment = spline::kSamplesPerSegment;
  bool exact = false;           // every number with the digits that read back exactly
  std::span<const double> at;   // the listed x values of the evaluation section
  std::span<const double> atY;  // the curve's values there
  // With derivatives, the evaluation section also gives the slope and second derivative.
  bool derivatives = false;
  std::span<const double> atDy{};
  std::span<const double> atD2y{};
  std::span<const IntegralRow> integrals{};  // the integral section's rows
  // The input section's points, when they are not the curve's (a smoothing fit's curve goes
  // through its fitted values); empty for the curve's own.
  std::span<const spline::Point> input{};
  // The smoothing section's rows: what the fit chose; null without --smooth. With it the
  // input section gives each point's leverage and residual.
  const spline::SmoothedCurve* smoothing = nullptr;
  bool cvScore = false;  // the smoothing section ends with the row cv (with --smooth cv)
  // With --band (and --smooth), the evaluation and interpolation rows give the standard
  // error and the bands of the normal quantile bandZ; beyond the points, the natural ends'
  // lines with linear, the curve's end segments continued with cubic (bandExtrapolate, the
  // rule of --extrapolate), NaN with another.
  bool band = false;
  double bandZ = 0.0;
  spline::Extrapolate bandExtrapolate{};
  // For each x of the evaluation section, whether it lies beyond the points (its row is then
  // marked); empty when none does.
  std::span<const char> beyond{};
  std::span<const SolveRow> solves{};      // the solve section's rows
  std::span<const ExtremumRow> extrema{};  // the extrema section's rows
  // The evaluation section's rows after the listed ones (--grid, --every), each within the
  // points, in order; their values are computed as they are written.
  std::span<const EvenRows> even{};
  ReportFormat format = ReportFormat::text;
  // Every x (of the points, the samples, the evaluation, the integral's bounds, the roots and
  // the extrema) is a time, written as an ISO 8601 UTC date-time; y and the rest stay numbers.
  bool time = false;
};

// Passes the report of the curve to write, as text or as JSON (layout.format), piece
// by piece and in order, formatted on the run's threads; the pieces are the same bytes whatever
// their number. Stops at the first write that returns false, and then returns false.
bool writeReport(const spline::Curve& curve, const ReportLayout& layout,
                 const std::function<bool(std::string_view)>& write,
                 const spline::platform::Resources& resources);

// One series of a report of many: its curve, its layout (the sections, the format and the
// forms of numbers the same for every series) and its name.
struct SeriesReport {
  const spline::Curve* curve = nullptr;
  ReportLayout layout;
  std::string name;
};

// The report of many series, as writeReport writes one, but with a first column, series, in
// every section, whose rows are those of each series in turn: each row as that series' own
// report has it, after the series' name (a field of the text, quoted as the reader of the
// input would need it: when it holds a separator, a quote or a blank, is empty or starts a
// comment; a JSON string). The series are formatted on the run's threads, written in order.
bool writeSeriesReport(std::span<const SeriesReport> series,
                       const std::function<bool(std::string_view)>& write,
                       const spline::platform::Resources& resources);

// A series' name as a field of the text report, and as a JSON string.
std::string textField(std::string_view name);
std::string jsonString(std::string_view name);

}  // namespace app
