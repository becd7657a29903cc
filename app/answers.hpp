#pragma once

// The run's second stage: the input read, the curve built once by the library, and every
// question of the command line asked of it, each answer checked, in one record that the
// report and the picture are written from.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "even_rows.hpp"
#include "options.hpp"
#include "platform/resources.hpp"
#include "refusal.hpp"
#include "report_writer.hpp"
#include "spline/curve.hpp"
#include "spline/point.hpp"
#include "spline/smoothing.hpp"

namespace app {

// The curve of a run: a smoothing fit (the curve with what the fit chose), or a curve
// through the points.
struct Built {
  std::optional<spline::SmoothedCurve> smoothing;
  std::optional<spline::Curve> through;

  [[nodiscard]] const spline::Curve& curve() const {
    return smoothing.has_value() ? smoothing->curve : *through;
  }
};

// Everything the report and the picture show: the curve and its answers, all checked.
struct RunAnswers {
  Messages messages;
  Built built;
  // The input section's points when they are not the curve's (a smoothing fit's values, or
  // points merged by --ties); empty for the curve's own.
  std::vector<spline::Point> input;
  std::vector<double> at;  // --at's x values, then --at-file's
  std::vector<double> y;   // the curve's values there
  std::vector<double> dy;  // and, with derivatives, its slopes and second derivatives
  std::vector<double> d2y;
  std::vector<char> beyond;  // for each x, whether it lies beyond the points; empty for none
  std::vector<IntegralRow> integrals;
  std::vector<EvenRows> even;  // the rows of --grid and --every, in that order
  std::vector<SolveRow> solves;
  // The curve's extrema, with --extrema or for the picture, which draws a large curve from
  // them.
  std::vector<spline::Extremum> extrema;
  // For the picture: the curves of --method's methods after the first, over the same points,
  // and the header's names of x and y (empty without a header).
  std::vector<spline::Curve> alsoDrawn;
  std::array<std::string, 2> columnNames;
};

// Every series of the run, in order: the one of the points, or one for each y column
// (--columns X,Y1,Y2,...) or each group (--group), each the curve and answers of a run on its
// points alone.
struct RunSeries {
  std::vector<std::string> names;  // each series' name; empty for the run of one series
  std::vector<RunAnswers> series;
};

// Reads the input (the file of options.file, or the built-in points), builds the curve of
// each series and asks it every question, before anything is written; the series on the
// run's threads. Throws Refusal: a refused picture file (checked first, as it names files the
// run reads), input, x or answer; with many series, the first series refused, named.
RunSeries answerRun(const Options& options, const spline::platform::Resources& resources);

}  // namespace app
