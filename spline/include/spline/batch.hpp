#pragma once

// Many curves in one call: one curve a series, over one x that every series shares or over
// each series' own x, built on threads, and every curve evaluated at many x in one call.
// Each curve is, to the last bit, the spline::Curve its series alone makes with the same
// method and ties, and each answer the bits of that curve's own call, whatever the number of
// threads. A call that is given more than one thread starts them for itself and ends them
// before it returns.
//
//   const std::vector<double> x{0, 1, 2, 3};
//   const std::vector<double> ys{1, 3, 2, 0,    // series 0
//                                0, 1, 4, 9};   // series 1
//   std::vector<spline::Curve> curves = spline::buildMany(x, ys, spline::Method::pchip());
//   std::vector<double> at{0.5, 2.5};
//   std::vector<double> values = spline::evaluateMany(curves, at);  // curve s at at[i]:
//                                                                   // values[s * 2 + i]

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "spline/curve.hpp"
#include "spline/export.hpp"
#include "spline/extrapolate.hpp"
#include "spline/method.hpp"
#include "spline/smoothing.hpp"
#include "spline/ties.hpp"

namespace spline {

// Where the numbers of many series lie in one array, for count series of n values each (the
// y of buildMany and smoothMany, hermite's slopes and the weights with them; the results of
// evaluateMany, a series a curve and n the x asked for):
enum class Layout {
  bySeries,  // value i of series s at [s * n + i]: each series contiguous, a C array [count][n]
  byPoint,   // value i of series s at [i * count + s]: numpy's C-ordered array of shape
             // (n, count), the layout of scipy's CubicSpline(x, Y, axis=0)
};

// How a batch call runs.
struct Batch {
  // The threads the series are shared out over: 0 for as many as the processors this process
  // may run on (at most 16), 1 for the calling thread alone. The bits never depend on it.
  int threads = 0;
  Layout layout = Layout::bySeries;
};

// A series of a batch that its Curve (or spline::smooth) refuses: InvalidPoints, whose
// index() is the point as that refusal names it, and series() the series, from 0. what() is
// "spline::buildMany: series S: " (or smoothMany's) and the single refusal's reason.
class SPLINE_REPORT_API InvalidSeries : public InvalidPoints {
 public:
  InvalidSeries(const std::string& what, std::size_t index, std::size_t series)
      : InvalidPoints(what, index), series_(series) {}
  InvalidSeries(const InvalidSeries&) = default;
  InvalidSeries& operator=(const InvalidSeries&) = default;
  // Out of line, so that the class's type information and virtual table are the library's.
  ~InvalidSeries() override;

  [[nodiscard]] std::size_t series() const noexcept { return series_; }

 private:
  std::size_t series_;
};

// One curve a series over the shared x: ys holds ys.size() / x.size() series of x.size() y
// each, laid out as batch.layout says, and curve s is Curve(x, y of series s, method', ties)
// to the last bit, where method' is method but for hermite, whose slopes are either one a
// point, every series' own (x.size() slopes), or one a point of every series (ys.size(),
// laid out as ys). Throws std::invalid_argument for an empty x, a ys whose size is not a
// whole number of series, hermite slopes of neither size, and threads below 0; InvalidSeries
// for the first series (the lowest) that its Curve refuses, naming the point as it does.
[[nodiscard]] SPLINE_REPORT_API std::vector<Curve> buildMany(std::span<const double> x,
                                                             std::span<const double> ys,
                                                             const Method& method,
                                                             Ties ties = Ties::refuse,
                                                             Batch batch = {});

// One curve a series, each over its own x: curve s is Curve(xs[s], ys[s], method', ties),
// where method' is method but for hermite, whose slopes are every series' slopes one series
// after another (as many as all the series' points together). batch.layout is not used.
// Throws std::invalid_argument when xs and ys differ in count, for hermite slopes of
// another count and threads below 0; InvalidSeries as above (x and y of different sizes
// too, as Curve refuses them).
[[nodiscard]] SPLINE_REPORT_API std::vector<Curve> buildMany(
    std::span<const std::span<const double>> xs, std::span<const std::span<const double>> ys,
    const Method& method, Ties ties = Ties::refuse, Batch batch = {});

// The smoothing fit of each series over the shared x: fit s is smooth(points of series s,
// weights of series s, how) to the last bit, each series with its own lambda when how
// chooses it. weights is empty (every weight 1), one a point for every series (x.size()),
// or one a point of every series (ys.size(), laid out as ys). Throws std::invalid_argument
// as buildMany does for the sizes, and for weights of another count; InvalidSeries for the
// first series whose fit refuses its points, and std::invalid_argument ("spline::smoothMany:
// series S: " and smooth's reason) for one whose fit refuses how.
[[nodiscard]] SPLINE_REPORT_API std::vector<SmoothedCurve> smoothMany(
    std::span<const double> x, std::span<const double> ys, std::span<const double> weights,
    Smoothing how, Batch batch = {});

// What evaluateMany computes at each x.
enum class Quantity { value, slope, secondDerivative };

// curves[s].value(x[i], how) (or slope, or secondDerivative, as what says) for every curve s
// and every i, into out, laid out as batch.layout says (curves.size() series of x.size()
// values): the bits of the single calls. Throws std::invalid_argument when out does not hold
// curves.size() * x.size() values and for threads below 0; and, for the first curve (the
// lowest) that refuses an x or the rule, what its values call throws (OutsideRange, or
// std::invalid_argument for a periodic rule), what() beginning "spline::evaluateMany
// (values): curve S: " (or slopes, or secondDerivatives); either before anything is
// written, so that out is as it was. out may not overlap x.
SPLINE_REPORT_API void evaluateMany(std::span<const Curve> curves, std::span<const double> x,
                                    std::span<double> out, Quantity what = Quantity::value,
                                    Extrapolate how = Extrapolate::refuse(), Batch batch = {});
// The same, returned.
[[nodiscard]] SPLINE_REPORT_API std::vector<double> evaluateMany(
    std::span<const Curve> curves, std::span<const double> x, Quantity what = Quantity::value,
    Extrapolate how = Extrapolate::refuse(), Batch batch = {});

}  // namespace spline
