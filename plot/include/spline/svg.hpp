#pragma once

// spline::writeSvg: a picture of a spline::Curve as an SVG 1.1 document.
//
// Every segment of the curve is drawn as the cubic Bezier curve that is exactly its cubic:
// segment k, from x[k] to x[k + 1], of width h = x[k + 1] - x[k] and coefficients a, b, c, d,
// has the control points
//
//     P0 = (x[k],          d)
//     P1 = (x[k] + h / 3,  d + (c h) / 3)
//     P2 = (x[k] + 2 (h / 3),  (d + ((2 c) h) / 3) + ((b h) h) / 3)
//     P3 = (x[k + 1],      y[k + 1], the curve's value at x[k + 1])
//
// each mapped to the picture by the affine map of the axes
//
//     px = left + (x - xLow) * (width / (xHigh - xLow))
//     py = top + (yHigh - y) * (height / (yHigh - yLow))
//
// and written with two decimals, a hundredth of a pixel. An affine map takes a Bezier curve
// to the Bezier curve of the mapped control points, so the curve drawn is the cubic itself,
// at any zoom. The map is written in the picture too, in its <metadata>, as the attributes
// x-low, x-high, y-low, y-high, left, top, width and height of a map element in the
// namespace urn:spline-report:plot.
//
// Every number written is finite. A y range too narrow to map (equal values but for their
// rounding, a few units of their last place apart, or values among the least doubles) is
// drawn as a constant's, a tenth of the middle value to spare on each side (1 about zero,
// and about a value whose tenth is too small to map); an x range among the least doubles
// too. Only on a curve whose values come near the end of the double range can a control
// point pass the doubles: that segment is then drawn as the line between its ends, and a
// coordinate beyond a billion pixels is written at that bound.
//
// Beyond about four segments per pixel column of the plot the picture would be too large to
// open; then each column is drawn from the curve's least to its greatest value over the
// column (the values at the column's sides, at the points in it and at its extrema, as
// Curve::extrema finds them), joined column to column, and the points get no markers of
// their own; a note in the corner says so.
//
// The least and greatest x drawn are 10 pixels inside the plot's sides, so that no mark is
// cut by the frame; the y axis spans what is drawn, with a twentieth to spare each side.
//
// On a log axis (SvgOptions::logX, logY) the map is affine in the logarithms of the values,
// and a segment is no cubic there: it is drawn in pieces at most 6 pixels wide, each the
// Bezier curve of the cubic of the logarithms' values and slopes at the piece's ends (from
// the segment's own cubic: y = ((a t + b) t + c) t + d, y' = (3 a t + 2 b) t + c), the
// logarithms by arithmetic alone.
//
// The writer asks the curve only through its public face (xMin, xMax, segment, points,
// value, slope, extrema) and does no arithmetic of the curve beyond the formulas above.

#include <functional>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "spline/curve.hpp"
#include "spline/export.hpp"
#include "spline/extrapolate.hpp"
#include "spline/point.hpp"

namespace spline {

// A labelled tick of an axis: its value, and its label's text, a second line after a
// newline if any (the year under the first of ticks labelled by day, say).
struct SvgTick {
  double value = 0.0;
  std::string label;
};

struct SvgOptions {
  // The title at the top of the picture.
  std::string title = "curve";
  // The axes' titles, below the x axis and beside the y axis.
  std::string xTitle = "x";
  std::string yTitle = "y";
  // Log axes: each value v drawn at log10 v, with ticks at the powers of ten (and at 2 and 5
  // times them, or at nice steps, on an axis of less than three decades). Every value the
  // axis would show must be above 0: the writer throws std::invalid_argument otherwise.
  // The whole picture's size in pixels; the plot area is what the margins leave.
  int width = 800;
  int height = 500;
  bool logX = false;
  bool logY = false;
  // The text of an axis's tick label for a value; when empty, "%g" (six significant
  // digits, as the report writes its numbers). The x axis's may write dates instead.
  std::function<std::string(double)> xLabel;
  // Where the x axis's ticks go, from the axis's least and greatest x, when not at the
  // multiples of a "nice" step (1, 2 or 5 times a power of ten): at whole hours or days for
  // an axis of dates, say.
  std::function<std::vector<double>(double low, double high)> xTicks;
  // The x axis's ticks and their labels together, from the axis's least and greatest x and
  // the most ticks wanted (from 8 down to 3 until the labels fit side by side): labels that
  // depend on each other, as dates that leave out what every tick shares. When given, it
  // is used instead of xTicks and xLabel.
  std::function<std::vector<SvgTick>(double low, double high, int most)> xTickLabels;
  std::function<std::string(double)> yLabel;
  // The curve beyond its points: with a rule other than refuse, the x axis reaches the
  // at values and roots beyond the points, and the curve is drawn there dashed.
  Extrapolate extrapolate = Extrapolate::refuse();
  // The points to mark, when not the curve's own: a smoothing fit's data, say. Only the
  // picture of one curve marks them; the picture of layers marks its sets of points.
  std::vector<Point> points;
  // x values to mark on the curve (with their values, by extrapolate beyond the points).
  std::vector<double> at;
  // Places where the curve reaches a value (Curve::solve, or the program's --solve): marked.
  std::vector<Point> roots;
  // Residuals to show in a panel below the plot, sharing its x axis: dots about a line at 0
  // (a smoothing fit's data less its values, say). None when empty.
  std::vector<Point> residuals;
  std::string residualTitle = "residual";
  // A legend even for a picture of one curve and its points alone (a smoothing fit and its
  // data, say), which otherwise has none.
  bool legend = false;
  // Whether to mark the curve's local maxima and minima (Curve::extrema).
  bool extrema = false;
  // The curve's extrema, when the caller has found them already, as Curve::extrema() finds
  // them (on threads of its own, say); when not given, the writer asks Curve::extrema().
  std::optional<std::vector<Extremum>> extremaFound;
};

// A picture of several layers: curves, sets of points and shaded bands, each with a name
// for the legend and a colour. The first curve is the picture's own: the options' at values,
// roots, extrema and rule beyond the points are its (and the picture's exact-Bezier map
// is the same for every curve). Each curve is drawn as the picture of one curve draws its
// curve: every segment the Bezier curve of its cubic, or by pixel columns beyond four
// segments a column. Bands are drawn first, beneath everything, then the sets of points
// but those drawn over, then the curves in their order, then the sets drawn over them and
// the marks.
struct SvgCurve {
  // The curve, not owned: it must outlive the call.
  const Curve* curve = nullptr;
  // The legend's words for it; a curve without a name has no entry in the legend.
  std::string name;
  // Its colour, as SVG takes it ("#1f5fbf"); when empty, the next of the writer's colours.
  std::string colour;
};

struct SvgPointSet {
  // The points, not owned: they must outlive the call.
  std::span<const Point> points;
  std::string name;    // the legend's words; none when empty
  std::string colour;  // when empty, red for the first set, the next colour for others
  // Drawn over the curves rather than beneath them: points the curves pass through, whose
  // dots hide nothing of them. Data off the curves (a smoothing fit's) go beneath, so that
  // the curves stay in sight.
  bool over = false;
};

// A shaded band between two lines given by their values at the same x: an area between a
// lower and an upper bound, as a confidence band. x ascends; low[i] <= high[i] is not
// required (the area between them is shaded either way). Drawn as straight lines between
// the rows, so sample it as finely as it bends.
struct SvgBand {
  std::vector<double> x;
  std::vector<double> low;
  std::vector<double> high;
  std::string name;    // the legend's words; none when empty
  std::string colour;  // when empty, the colour of the curve of the same index
};

struct SvgLayers {
  std::vector<SvgCurve> curves;  // at least one
  std::vector<SvgPointSet> points;
  std::vector<SvgBand> bands;
};

// The picture of several layers. The legend shows the named layers whenever there is more
// than one curve, a band or more than one set of points, or anything else to tell apart.
// Throws std::invalid_argument as writeSvg does, and for no curve, a null curve, a band whose
// columns differ in length and a value of a point set or band that is not finite.
SPLINE_REPORT_API std::string svgText(const SvgLayers& layers, const SvgOptions& options);

// Writes the picture of curve to out. Throws std::invalid_argument for a curve without
// points (moved from), a picture smaller than its margins, a point, root or extremum of the
// options that is not finite, an at value where the curve's value is not finite, and an axis
// that would reach further than any double spans (at values at both ends of the doubles);
// and what curve.value throws for an at value it has no value for. A failed write is left in
// out's state.
SPLINE_REPORT_API void writeSvg(const Curve& curve, const SvgOptions& options, std::ostream& out);

// The picture as a string: the picture of the layers of one curve, named "curve", and one
// set of points, named "points": the options' points, beneath the curve, or the curve's
// own, over it, when none.
SPLINE_REPORT_API std::string svgText(const Curve& curve, const SvgOptions& options);

}  // namespace spline
