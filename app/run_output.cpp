#include "run_output.hpp"

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/file_replacement.hpp"
#include "platform/output.hpp"
#include "plot/time_axis.hpp"
#include "plot_file.hpp"
#include "refusal.hpp"
#include "report_writer.hpp"
#include "spline/svg.hpp"

namespace app {
namespace {

// Below this many rows a report is written faster than threads start.
constexpr std::int64_t kRowsForThreads = 1 << 14;
// A picture of many series draws at most so many.
constexpr std::size_t kMostPlottedSeries = 100;

// The picture, whole, before the report's first byte; the same curve as the report's.
void writePicture(const std::string& file, const Options& options, const RunAnswers& run) {
  std::string text;
  try {
    text = plotText(options, run);
  } catch (const std::invalid_argument& error) {  // an axis wider than the doubles, or a log
    throw Refusal{printableName(file) + ": " + error.what()};  // axis through 0
  }
  const std::string failure = spline::platform::replaceFile(file, text);
  if (!failure.empty()) {
    throw Refusal{printableName(file) + ": " + failure};
  }
}

// The picture of many series: every curve with its points, the first kNamedSeries each in
// a colour of its own and named in the legend, the rest in one grey, named there by how many
// they are (the title then says how many there are in all). More
// than kMostPlottedSeries are refused, before anything is written.
void writeSeriesPicture(const std::string& file, const Options& options, const RunSeries& run) {
  const std::size_t count = run.series.size();
  if (count > kMostPlottedSeries) {
    throw Refusal{"--plot: " + std::to_string(count) +
                      " series are too many for one picture (at most " +
                      std::to_string(kMostPlottedSeries) +
                      "); choose fewer y columns, or the groups' lines with grep",
                  kUsage};
  }
  if (options.residuals) {
    throw Refusal{
        "--residuals: the panel of residuals is of one fit, and the picture of series "
        "(several y columns, or --group) has none; choose one y column, or one "
        "group's lines with grep",
        kUsage};
  }
  const RunAnswers& first = run.series.front();
  spline::SvgOptions picture;
  picture.title = first.messages.input.substr(0, first.messages.input.rfind(": "));
  if (count > kNamedSeries) {
    picture.title += ": " + std::to_string(count) + " series, the first " +
                     std::to_string(kNamedSeries) + " named";
  }
  picture.title = options.title.value_or(picture.title);
  // x is every series' one column; y is too with --group, while several y columns are each
  // named in the legend.
  const std::array<std::string, 2>& names = first.columnNames;
  picture.xTitle = options.xTitle.value_or(names[0].empty() ? "x" : names[0]);
  picture.yTitle =
      options.yTitle.value_or(options.group.has_value() && !names[1].empty() ? names[1] : "y");
  if (options.reading.time) {
    spline::useTimeAxis(picture);
  }
  picture.logX = options.logX;
  picture.logY = options.logY;
  // The marks of --at, --solve and --extrema are each series' own: they are in the report.
  picture.extrapolate = options.extrapolate;
  std::vector<SeriesPicture> series(count);
  for (std::size_t i = 0; i < count; ++i) {
    const RunAnswers& one = run.series[i];
    // The series after the named ones, all in one colour, named once by how many they are.
    std::string name;
    if (i < kNamedSeries) {
      name = run.names[i];
    } else if (i == kNamedSeries) {
      name = std::to_string(count - kNamedSeries) + " more series";
    }
    series[i] = {&one.built.curve(), name,
                 one.input.empty() ? one.built.curve().points() : std::span(one.input)};
  }
  std::string text;
  try {
    text = plotSeriesText(series, std::move(picture), {}, first.extrema);
  } catch (const std::invalid_argument& error) {  // an axis wider than the doubles
    throw Refusal{printableName(file) + ": " + error.what()};
  }
  const std::string failure = spline::platform::replaceFile(file, text);
  if (!failure.empty()) {
    throw Refusal{printableName(file) + ": " + failure};
  }
}

ReportLayout layoutOf(const Options& options, const RunAnswers& run) {
  ReportLayout layout{options.printedSections(), options.samplesPerSegment, options.exact, run.at,
                      run.y};
  layout.derivatives = options.derivatives;
  layout.atDy = run.dy;
  layout.atD2y = run.d2y;
  layout.integrals = run.integrals;
  layout.input = run.input;
  if (run.built.smoothing.has_value()) {
    layout.smoothing = &*run.built.smoothing;
    layout.cvScore = options.smooth->kind() == spline::Smoothing::Kind::cv;
    if (options.band.has_value()) {
      layout.band = true;
      layout.bandZ = spline::normalQuantile((1 + *options.band) * 0.5);
      layout.bandExtrapolate = options.extrapolate;
    }
  }
  layout.beyond = run.beyond;
  layout.even = run.even;
  layout.solves = run.solves;
  if (options.extrema) {
    layout.extrema = run.extrema;
  }
  layout.format = options.format;
  layout.time = options.reading.time;
  return layout;
}

// About the rows of a series' report, to tell whether threads would pay.
std::int64_t rowsOf(const Options& options, const RunAnswers& run) {
  std::int64_t rows = static_cast<std::int64_t>(run.built.curve().points().size()) *
                          (3 + std::int64_t{options.samplesPerSegment}) +
                      static_cast<std::int64_t>(run.at.size() + run.integrals.size() +
                                                run.solves.size() + run.extrema.size());
  for (const EvenRows& part : run.even) {
    rows += part.count;
  }
  return rows;
}

}  // namespace

bool writeRunOutput(const Options& options, const RunSeries& run,
                    const spline::platform::Resources& resources) {
  if (options.plot.has_value() && options.manySeries()) {
    writeSeriesPicture(*options.plot, options, run);
  } else if (options.plot.has_value()) {
    writePicture(*options.plot, options, run.series.front());
  }
  std::int64_t rows = 0;
  for (const RunAnswers& series : run.series) {
    rows += rowsOf(options, series);
  }
  const spline::platform::Resources& threads =
      rows < kRowsForThreads ? spline::platform::Resources() : resources;
  spline::platform::StandardOutput out(kProgram);
  const auto write = [&](std::string_view text) { return out.write(text); };
  bool written = false;
  if (!options.manySeries()) {
    const RunAnswers& one = run.series.front();
    written = writeReport(one.built.curve(), layoutOf(options, one), write, threads);
  } else {
    std::vector<SeriesReport> series(run.series.size());
    for (std::size_t i = 0; i < series.size(); ++i) {
      series[i] = {&run.series[i].built.curve(), layoutOf(options, run.series[i]), run.names[i]};
    }
    written = writeSeriesReport(series, write, threads);
  }
  return written && out.finish();
}

}  // namespace app
