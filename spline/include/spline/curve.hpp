#pragma once

// spline::Curve: the piecewise-cubic curve of spline-report as a value for other programs.
//
// A Curve owns copies of its points and of its coefficients and is complete once
// constructed. Every number it returns is computed inside the library, which is built
// without contraction and with each operation rounded on its own, so a program gets the same
// bits as spline-report whatever its own compiler and flags: no arithmetic of the curve is
// in this header. The library needs IEEE 754 doubles, nothing more: each call that computes
// does so in IEEE 754's default modes (rounding to nearest, no flush-to-zero), whatever the
// caller's, and gives the caller's modes back (docs/exactness.md).
//
// Segment k runs from point k to point k + 1 and, with t = x - x[k], is
//
//     y = a[k] t^3 + b[k] t^2 + c[k] t + d[k]
//
// Construction takes O(n) time for n points and starts no thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "spline/ends.hpp"
#include "spline/export.hpp"
#include "spline/extrapolate.hpp"
#include "spline/method.hpp"
#include "spline/point.hpp"
#include "spline/ties.hpp"

namespace spline {

struct CubicSpline;
struct EvenRows;
struct SmoothedCurve;
class Smoothing;
class Curve;

namespace platform {
class Resources;
}  // namespace platform

namespace detail {
// For the program (spline/run_curve.hpp): not part of the face (CubicSpline, EvenRows and
// Resources are not installed).
struct RunCurves;
// The batch calls (spline/batch.hpp), which check every curve before they write.
struct Batches;
}  // namespace detail

// One segment of a curve: its left point's x and the coefficients of its cubic.
struct Segment {
  double x = 0.0;  // the segment's left end; t = x' - x for a point x' on the segment
  double a = 0.0;  // cubic coefficient
  double b = 0.0;  // quadratic coefficient
  double c = 0.0;  // linear coefficient
  double d = 0.0;  // constant coefficient: the left point's y
};

// An x where a curve equals a value (Curve::solve).
struct Root {
  double x = 0.0;
  // x is an end of a segment on which the curve is constant and equal to the value.
  bool constant = false;
};

// A place where a curve turns (Curve::extrema): a local maximum or minimum.
struct Extremum {
  double x = 0.0;
  double y = 0.0;  // the curve's value at x, as value(x)
  bool maximum = false;
};

// The values (and slopes and second derivatives) of a curve at many x (Curve::evaluate).
struct Evaluation {
  std::vector<double> y;
  std::vector<double> dy;   // with derivatives; empty otherwise
  std::vector<double> d2y;  // with derivatives; empty otherwise
};

// An answer of a curve that leaves the range of double: a value, slope or second derivative
// at an x asked for, or an area. what() is one line that names the x (the area's first
// bound); index() is the place of that x among those asked for (0 for an area).
class SPLINE_REPORT_API NotFinite : public std::range_error {
 public:
  NotFinite(const std::string& what, double x, std::size_t index)
      : std::range_error(what), x_(x), index_(index) {}
  NotFinite(const NotFinite&) = default;
  NotFinite& operator=(const NotFinite&) = default;
  // Out of line, so that the class's type information and virtual table are the library's.
  ~NotFinite() override;

  [[nodiscard]] double x() const noexcept { return x_; }
  [[nodiscard]] std::size_t index() const noexcept { return index_; }

 private:
  double x_;
  std::size_t index_;
};

// Points a Curve cannot be made from. what() is one line that names the value and the
// index (from 0) of the point it belongs to; index() is that index.
class SPLINE_REPORT_API InvalidPoints : public std::invalid_argument {
 public:
  // what: the whole one-line message; index: the point it names.
  InvalidPoints(const std::string& what, std::size_t index)
      : std::invalid_argument(what), index_(index) {}
  InvalidPoints(const InvalidPoints&) = default;
  InvalidPoints& operator=(const InvalidPoints&) = default;
  // Out of line, so that the class's type information and virtual table are the library's.
  ~InvalidPoints() override;

  // The point the refusal is about: for too few points, the count of points given; for a
  // curve that leaves the range of double, the left point of the segment where it does; for
  // clamped slopes that are not finite, the first point if its slope is not finite, the
  // last otherwise; for x and y of different sizes, the smaller size.
  [[nodiscard]] std::size_t index() const noexcept { return index_; }

 private:
  std::size_t index_;
};

// An x outside [x[0], x[n - 1]], or NaN, where a Curve has no value; for a moved-from curve,
// which has no points, every x. what() names x and the range.
class SPLINE_REPORT_API OutsideRange : public std::out_of_range {
 public:
  // what: the whole one-line message; x: the value asked for.
  OutsideRange(const std::string& what, double x) : std::out_of_range(what), x_(x) {}
  OutsideRange(const OutsideRange&) = default;
  OutsideRange& operator=(const OutsideRange&) = default;
  // Out of line, so that the class's type information and virtual table are the library's.
  ~OutsideRange() override;

  // The x that was asked for.
  [[nodiscard]] double x() const noexcept { return x_; }

 private:
  double x_;
};

// Bytes that Curve::fromBytes (or spline::smoothedFromBytes) cannot take: too few or too
// many for what they say they hold, not the form's (its magic), a version newer than this
// library's, a field outside its values, a checksum that differs, or a curve that its
// recipe does not make. what() says which; offset() is the place of the first byte at fault
// (the size, for bytes that end too soon).
class SPLINE_REPORT_API InvalidBytes : public std::invalid_argument {
 public:
  InvalidBytes(const std::string& what, std::size_t offset)
      : std::invalid_argument(what), offset_(offset) {}
  InvalidBytes(const InvalidBytes&) = default;
  InvalidBytes& operator=(const InvalidBytes&) = default;
  // Out of line, so that the class's type information and virtual table are the library's.
  ~InvalidBytes() override;

  [[nodiscard]] std::size_t offset() const noexcept { return offset_; }

 private:
  std::size_t offset_;
};

// The curve through a set of points, as spline-report computes it. Its const members may
// be called from any number of threads at once.
class SPLINE_REPORT_API Curve {
 public:
  // The curve of spline-report through points, with its ends (Ends::straightLast()).
  // Throws InvalidPoints for fewer than minPointCount(ends) points, an x or y that is not finite,
  // an x that is not greater than the one before, or a curve that leaves the range of double (a
  // coefficient, or a sample, that is not finite), as spline-report refuses them.
  explicit Curve(std::span<const Point> points);
  // The same with other ends. Throws InvalidPoints as above, and also for a periodic curve
  // whose first and last y differ and for clamped ends whose slopes are not both finite.
  Curve(std::span<const Point> points, Ends ends);
  // The curve through the points (x[i], y[i]): the same curve, to the last bit, as the one
  // through those points above. Throws InvalidPoints when x and y differ in size (index():
  // the smaller size, the first point that lacks a coordinate), and as above otherwise.
  Curve(std::span<const double> x, std::span<const double> y, Ends ends = Ends::straightLast());
  // The curve made by another method (spline/method.hpp): Method::spline(ends) is the curve
  // above; pchip, akima, makima, steffen and hermite set the slope at every point and need
  // at least 2 points. Throws as above, and InvalidPoints for hermite slopes that are not
  // one per point (index(): the smaller count) or not finite (index(): that point).
  Curve(std::span<const Point> points, Method method);
  Curve(std::span<const double> x, std::span<const double> y, Method method);
  // The curve made by method through the points once each run of equal x is merged into one
  // point as ties says (spline/ties.hpp): points() are the merged points, and a hermite
  // curve's method().slopes() the slopes merged with them. Ties::refuse is the curve above.
  // Throws InvalidPoints as above; before merging, naming the point as given, for an x or y
  // that is not finite, an x smaller than the one before, and hermite slopes that are not
  // one per point or not finite; after it, naming the merged point, for too few of them (the
  // count of distinct x) and what the method asks of them.
  Curve(std::span<const Point> points, Method method, Ties ties);
  Curve(std::span<const double> x, std::span<const double> y, Method method, Ties ties);
  // The same curve, to the last bit, and the same refusals, with the point checks and the
  // solve shared out over up to threads threads (0: one a processor this process may run
  // on), which the call starts for itself and ends before it returns; from some 10^5 points
  // that pays. The curve's later calls run on their caller's thread. Throws
  // std::invalid_argument for threads below 0.
  Curve(std::span<const double> x, std::span<const double> y, Method method, Ties ties,
        int threads);

  // A copy has its own points and coefficients, the same bits as the original's.
  Curve(const Curve& other);
  Curve& operator=(const Curve& other);
  // A moved-from curve is a curve with no points: it may be assigned to or destroyed; it
  // has no segments (segment throws std::out_of_range), points() is empty, and every
  // evaluation throws OutsideRange as for an x outside the range.
  Curve(Curve&& other) noexcept;
  Curve& operator=(Curve&& other) noexcept;
  // Releases the points and coefficients.
  ~Curve();

  // The curve as bytes, to store or to send to another process: its recipe, laid out field
  // by field in docs/library.md ("Curves as bytes"), every double little-endian and bit for
  // bit. The recipe is the points and the method (the ends, clamped's slopes, hermite's
  // slopes), or, for a smoothing fit's curve, whose points are the fitted values, the points
  // and the coefficients. A moved-from curve gives the bytes of a curve with no points. O(n).
  [[nodiscard]] std::vector<std::byte> toBytes() const;
  // The curve that toBytes wrote, rebuilt from its recipe: every coefficient, and so every
  // answer, the same bits as the curve's the bytes were made from. Throws InvalidBytes for
  // bytes that are not the form's whole and intact (docs/library.md says what is checked);
  // never reads outside bytes.
  [[nodiscard]] static Curve fromBytes(std::span<const std::byte> bytes);

  // The curve's value at x, in segment k when x[k] <= x < x[k + 1] (the last point's x in
  // the last segment), as ((a t) t) t + (b t) t + c t + d with t = x - x[k], added from the
  // left. At a point's x it is that point's y, exactly. For x outside [x[0], x[n - 1]], how
  // says what the curve is there (spline/extrapolate.hpp); inside, every rule gives the same
  // bits. Throws OutsideRange for NaN or an infinite x, and for x outside the range when how
  // is Extrapolate::refuse() (the default); std::invalid_argument when how is
  // Extrapolate::periodic() and the curve is not a spline with periodic ends, whatever x.
  [[nodiscard]] double value(double x, Extrapolate how) const;
  // value(x, Extrapolate::refuse()).
  [[nodiscard]] double value(double x) const;
  // The first derivative at x, by the same segment rule and the same rule beyond. Throws as
  // value does.
  [[nodiscard]] double slope(double x, Extrapolate how) const;
  [[nodiscard]] double slope(double x) const;
  // The second derivative at x, by the same segment rule and the same rule beyond. Throws as
  // value does.
  [[nodiscard]] double secondDerivative(double x, Extrapolate how) const;
  [[nodiscard]] double secondDerivative(double x) const;
  // value(x[i], how) into y[i] for every i: the same bits as the single calls, in one call.
  // Throws std::invalid_argument when x and y differ in size or how is periodic for a curve
  // without periodic ends, and OutsideRange for the first x[i] that value refuses (what()
  // names i and x[i]); either before anything is written, so that y is as it was. y may be x
  // itself, to evaluate in place, but may not overlap it otherwise.
  void values(std::span<const double> x, std::span<double> y, Extrapolate how) const;
  void values(std::span<const double> x, std::span<double> y) const;
  // slope(x[i], how) into y[i] for every i, as values does.
  void slopes(std::span<const double> x, std::span<double> y, Extrapolate how) const;
  void slopes(std::span<const double> x, std::span<double> y) const;
  // secondDerivative(x[i], how) into y[i] for every i, as values does.
  void secondDerivatives(std::span<const double> x, std::span<double> y, Extrapolate how) const;
  void secondDerivatives(std::span<const double> x, std::span<double> y) const;
  // The integral of the curve from a to b (negative when b < a), with how's rule for the
  // parts beyond the points (the pieces in docs/formulas.md, "Beyond the points"). Throws as value
  // does for a or b.
  [[nodiscard]] double integral(double a, double b, Extrapolate how) const;
  [[nodiscard]] double integral(double a, double b) const;
  // integral(a, b, how), and throws NotFinite (x(): a) when the area is not finite.
  [[nodiscard]] double finiteIntegral(double a, double b, Extrapolate how) const;
  // value(x[i], how), and with derivatives slope and secondDerivative, for every i: the bits
  // of the single calls. Throws as values does, and NotFinite for the first x[i] (in the
  // order given) where one of them is not finite.
  [[nodiscard]] Evaluation evaluate(std::span<const double> x, bool derivatives,
                                    Extrapolate how) const;

  // (The calls without a rule are those of Extrapolate::refuse(), kept as calls of their own
  // so that programs built against the library before the rules came need no rebuild.)

  // The first point's x and the last point's: the curve has values on [xMin(), xMax()].
  // NaN for a moved-from curve, which has no points.
  [[nodiscard]] double xMin() const noexcept;
  [[nodiscard]] double xMax() const noexcept;
  // The number of segments, one less than the number of points.
  [[nodiscard]] std::size_t segmentCount() const noexcept;
  // Segment k, for k < segmentCount(); throws std::out_of_range otherwise.
  [[nodiscard]] Segment segment(std::size_t k) const;
  // The points, as given (merged, for a curve made with ties).
  [[nodiscard]] std::span<const Point> points() const noexcept { return points_; }
  // The conditions at the ends of a spline; Ends::straightLast() for the other methods.
  [[nodiscard]] Ends ends() const noexcept { return method_.ends(); }
  // How the curve was made.
  [[nodiscard]] const Method& method() const noexcept { return method_; }

  // Every x in [xMin(), xMax()] where the curve equals y, in increasing x, each x once, and
  // each an exact double. Within a segment, the places where its own cubic turns split it
  // into monotone pieces; on a piece whose ends' value(x) - y have strictly opposite signs,
  // the root is found by bisection on the doubles (halving the interval between two doubles
  // as their ordered bit patterns, as integers, until they are neighbours) and is the one of
  // the two neighbouring doubles where |value(x) - y| is smaller, the left one if equal; an
  // end of a piece where value(x) equals y is a root. A segment on which the curve is
  // constant and equal to y gives its two ends, with constant set, and nothing inside it. A
  // y the curve only touches without crossing is found only where value(x) equals it
  // exactly. O(n) time for n points. Throws std::invalid_argument for a y that is not
  // finite; a moved-from curve has no roots.
  [[nodiscard]] std::vector<Root> solve(double y) const;
  // Every x in [lo, hi] where the curve, continued beyond its points by how, equals y, in
  // increasing x, each once. Within the points they are solve(y)'s; a constant stretch that
  // goes on beyond lo or hi is cut there, lo or hi then its end (constant set). Beyond the
  // points they are the continuation's: for cubic, the end segment's cubic split and
  // bisected as a segment is; for linear, one monotone piece; for constant, the stretch when
  // the end's y is y; for periodic, the roots within the points moved by whole periods
  // (at most 10^6 periods: std::invalid_argument beyond). A stretch that runs on from
  // one part into the next keeps one root where they meet, constant set. Throws
  // std::invalid_argument for a y that is not finite, lo > hi, and a periodic rule for a
  // curve without periodic ends; OutsideRange for a lo or hi that is not finite, or, when how
  // refuses, outside [xMin(), xMax()]. A moved-from curve has no roots.
  [[nodiscard]] std::vector<Root> solve(double y, double lo, double hi, Extrapolate how) const;
  // The local maxima and minima, in increasing x, the range's ends not listed: where the
  // slope of a segment's own cubic changes sign inside it (found by the bisection of solve,
  // on each part of the slope's parabola split at its vertex), and every inner point where
  // the slope of the segment to its left at its end and that of the segment to its right at
  // its start have strictly opposite signs. O(n) time; a moved-from curve has none.
  [[nodiscard]] std::vector<Extremum> extrema() const;
  // For the program, whose --grid and --every rows (spline/even_rows.hpp, not installed) lie
  // within the points: throws NotFinite for the first x of the rows, in order, where the
  // value, or with derivatives the slope or second derivative, is not finite. Only when a
  // segment is not clear of the bound of every check of values (spline/interpolate.hpp) are
  // the rows' values computed; without rows, nothing is.
  SPLINE_REPORT_LOCAL void checkFinite(std::span<const EvenRows> rows, bool derivatives) const;
  // The third derivative at x, 6a of the segment chosen as value() chooses it. Throws
  // OutsideRange as value does.
  [[nodiscard]] double thirdDerivative(double x) const;

 private:
  // Throws, as value documents, unless the curve has a value at x with how (by default,
  // unless x is within the points' range); what says who asks.
  SPLINE_REPORT_LOCAL void checkRange(double x, const char* what,
                                      Extrapolate how = Extrapolate::refuse()) const;
  // Throws, as values documents, unless x and y suit an evaluation of every x; who ("spline::
  // Curve::values: ") begins each message.
  SPLINE_REPORT_LOCAL void checkBatch(std::span<const double> x, std::span<const double> y,
                                      const std::string& who, Extrapolate how) const;

  // The threads the curve's searches (solve, extrema) run on: the calling thread alone
  // unless the program's run gave its own.
  [[nodiscard]] SPLINE_REPORT_LOCAL const platform::Resources& threads() const;

  friend struct detail::RunCurves;
  friend struct detail::Batches;
  friend SmoothedCurve smooth(std::span<const Point> points, std::span<const double> weights,
                              Smoothing how);
  friend std::vector<std::byte> toBytes(const SmoothedCurve& fit);
  friend SmoothedCurve smoothedFromBytes(std::span<const std::byte> bytes);
  // A curve whose coefficients were computed already: the method's from the points, or, when
  // fitted, a smoothing fit's.
  SPLINE_REPORT_LOCAL Curve(std::vector<Point> points, std::unique_ptr<CubicSpline> coefficients,
                            Method method, bool fitted);
  // The bytes of the curve, with the fit's numbers after the coefficients when fit is given.
  [[nodiscard]] SPLINE_REPORT_LOCAL std::vector<std::byte> bytesOf(const SmoothedCurve* fit) const;
  // The curve that bytes hold, and into fit, when given, the fit's numbers, which the bytes
  // must then hold; who begins each refusal.
  [[nodiscard]] SPLINE_REPORT_LOCAL static Curve fromBytesOf(std::span<const std::byte> bytes,
                                                             SmoothedCurve* fit, const char* who);

  std::vector<Point> points_;
  std::unique_ptr<CubicSpline> coefficients_;
  Method method_;
  const platform::Resources* resources_ = nullptr;  // the run's, for the program's curve
  // The coefficients are a smoothing fit's, not those the method makes from the points.
  bool fitted_ = false;
};

}  // namespace spline
