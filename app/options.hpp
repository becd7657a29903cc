#pragma once

// The command line of spline-report.

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "input/read_points.hpp"
#include "report.hpp"
#include "spline/ends.hpp"
#include "spline/extrapolate.hpp"
#include "spline/interpolate.hpp"
#include "spline/method.hpp"
#include "spline/smoothing.hpp"
#include "spline/ties.hpp"

namespace app {

inline constexpr int kMaxSamplesPerSegment = 1000000;
inline constexpr int kMaxThreads = 64;
// The most x values --grid and --every may add to the evaluation section.
inline constexpr std::int64_t kMaxEvenValues = 1000000000;

struct Options {
  bool help = false;
  bool version = false;
  std::optional<std::string> file;    // the points' file, "-" for standard input
  std::vector<double> at;             // --at values, in the order given
  std::optional<std::string> atFile;  // --at-file, "-" for standard input
  // --grid N: N evenly spaced x from the first point's x to the last's.
  std::optional<std::int64_t> grid;
  // --every STEP: x from the first point's x on, STEP apart, up to the last point's x. Its
  // text is read once every option is known (a step may depend on how x is read).
  std::optional<double> every;
  std::optional<std::string> everyText;
  // --every by the calendar (1mo, 3mo, 1q, 1y, with --time): the months of its step, instead
  // of every.
  std::optional<std::int64_t> everyMonths;
  ReportFormat format = ReportFormat::text;            // --format
  int samplesPerSegment = spline::kSamplesPerSegment;  // --samples
  bool exact = false;                                  // --exact
  // How FILE is written (--columns, --decimal-comma, --sort, --skip-missing, --missing,
  // --time); with --time, the x of --at, --at-file, --integral and --solve's range are dates.
  input::ReadOptions reading;
  // --threads: the threads to read, solve and write on; by default the processors this
  // process may run on. The report is the same for every count.
  std::optional<int> threads;
  // The sections to print (--sections), or all that apply when not given.
  std::optional<std::vector<Section>> sections;
  spline::Method::Kind method = spline::Method::Kind::spline;  // --method
  spline::Ends ends = spline::Ends::straightLast();            // --ends, for the spline
  std::optional<spline::Smoothing> smooth;                     // --smooth
  // --band LEVEL: with --smooth, the standard error and the bands of this level (in (0, 1))
  // beside each evaluated and interpolated y.
  std::optional<double> band;
  spline::Ties ties = spline::Ties::refuse;  // --ties
  bool derivatives = false;                  // --derivatives
  struct Interval {
    double a = 0.0;
    double b = 0.0;
  };
  std::vector<Interval> integrals;  // --integral A,B, in the order given
  // --solve Y or Y@A,B: the x where the curve equals y, searched in [a, b] (the points'
  // range when not given).
  struct Level {
    double y = 0.0;
    std::optional<Interval> within;
  };
  std::vector<Level> solves;
  bool extrema = false;                                             // --extrema
  spline::Extrapolate extrapolate = spline::Extrapolate::refuse();  // --extrapolate
  std::optional<std::string> plot;  // --plot: the picture's file, never standard output
  // Many series. --columns X,Y1,Y2,...: the y columns beyond a single Y, each a field (by
  // number or name), a range of numbers A-B, or the rest of the fields (*); empty for one Y.
  struct YColumns {
    input::Column column;  // a field, or the first of a range
    int last = 0;          // the last field of a range, 0 for none
    bool rest = false;     // every field not taken otherwise
  };
  std::vector<YColumns> yColumns;
  std::optional<input::Column> group;  // --group: one series for each value of this field
  // --slopes and --weights with a list: one field for each series, in their order; a single
  // field is reading.slopes or reading.weights, for every series.
  std::vector<input::Column> slopesList;
  std::vector<input::Column> weightsList;

  // Whether the run makes a series for each y column or each group (its report then has a
  // series column, however many there are).
  [[nodiscard]] bool manySeries() const { return !yColumns.empty() || group.has_value(); }
  // The picture's options (each for --plot): --method A,B,... draws the methods after the
  // first beside the report's curve, which is the first's; --title, --x-label and --y-label
  // name the picture and its axes instead of the input's name and the header's names;
  // --log-x and --log-y; --residuals, a panel of the data's residuals from a --smooth fit.
  std::vector<spline::Method::Kind> alsoDrawn;
  std::optional<std::string> title;
  std::optional<std::string> xTitle;
  std::optional<std::string> yTitle;
  bool logX = false;
  bool logY = false;
  bool residuals = false;

  [[nodiscard]] bool hasEvaluation() const {
    return !at.empty() || atFile.has_value() || grid.has_value() || everyText.has_value();
  }
  // Whether anything beyond the plain run without arguments was asked for.
  [[nodiscard]] bool changesReport() const {
    return hasEvaluation() || format != ReportFormat::text ||
           samplesPerSegment != spline::kSamplesPerSegment || exact || sections.has_value() ||
           method != spline::Method::Kind::spline || smooth.has_value() ||
           ends.kind() != spline::Ends::Kind::straightLast || !integrals.empty() ||
           !solves.empty() || extrema || extrapolate.kind() != spline::Extrapolate::Kind::refuse ||
           plot.has_value() || reading.time || band.has_value();
  }
  // The method of the curve, with the slopes of hermite (the input's, from --slopes).
  [[nodiscard]] spline::Method curveMethod(std::span<const double> slopes) const;
  // The method of kind, with the options' ends and the slopes of hermite.
  [[nodiscard]] spline::Method curveMethod(spline::Method::Kind kind,
                                           std::span<const double> slopes) const;
  // The sections to print, in the report's order.
  [[nodiscard]] std::vector<Section> printedSections() const;
};

// A command line that cannot be run; what() says why, in one line.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads the arguments after the program's name. Throws UsageError.
Options parseOptions(std::span<const char* const> args);

// The text of --help.
std::string usageText();

}  // namespace app
