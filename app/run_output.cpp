#include "run_output.hpp"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "platform/file_replacement.hpp"
#include "platform/output.hpp"
#include "plot_file.hpp"
#include "refusal.hpp"
#include "report_writer.hpp"
#include "spline/svg.hpp"

namespace app {
namespace {

// Below this many rows a report is written faster than threads start.
constexpr std::int64_t kRowsForThreads = 1 << 14;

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
    if (options.band.has_value()) {
      layout.band = true;
      layout.bandZ = spline::normalQuantile((1 + *options.band) * 0.5);
      layout.bandStraight = options.extrapolate.kind() == spline::Extrapolate::Kind::linear ||
                            options.extrapolate.kind() == spline::Extrapolate::Kind::cubic;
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

}  // namespace

bool writeRunOutput(const Options& options, const RunAnswers& run,
                    const spline::platform::Resources& resources) {
  if (options.plot.has_value()) {
    writePicture(*options.plot, options, run);
  }
  const spline::Curve& curve = run.built.curve();
  std::int64_t rows = static_cast<std::int64_t>(curve.points().size()) *
                          (3 + std::int64_t{options.samplesPerSegment}) +
                      static_cast<std::int64_t>(run.at.size() + run.integrals.size() +
                                                run.solves.size() + run.extrema.size());
  for (const EvenRows& part : run.even) {
    rows += part.count;
  }
  spline::platform::StandardOutput out(kProgram);
  const bool written = writeReport(
      curve, layoutOf(options, run), [&](std::string_view text) { return out.write(text); },
      rows < kRowsForThreads ? spline::platform::Resources() : resources);
  return written && out.finish();
}

}  // namespace app
