/*
 * Builds the report of the built-in points in one string. makeReport appends each section as soon
 * as its data is there: the points, the coefficients computed from them, then the curve's samples.
 * The order of the stages matters, as interpolate needs the coefficients that computeCoefficients
 * leaves in curve.
 */
#include "report.hpp"

#include <array>
#include <cstddef>

#include "input_points.hpp"
#include "platform/number_format.hpp"
#include "spline/interpolate.hpp"

namespace app {

// Shared by all calls of makeReport, each of which overwrites it, so two calls must not run at
// once.
std::array<spline::Point, kTableSize> interpolationTable{};

namespace {

// One numbered row "i,x,y" per point.
void appendPointRows(std::string& out, std::span<const spline::Point> points) {
  for (std::size_t i = 0; i < points.size(); ++i) {
    spline::platform::appendRow(out, static_cast<int>(i), {points[i].x, points[i].y});
  }
}

}  // namespace

void appendInputSection(std::string& out, std::span<const spline::Point> points) {
  out += kInputHeading;
  appendPointRows(out, points);
}

void appendCoefficientSection(std::string& out, const spline::CubicSpline& curve) {
  out += '\n';
  out += kCoefficientHeading;
  spline::printCoefficients(curve, out);
}

void appendInterpolationSection(std::string& out, std::span<const spline::Point> table) {
  out += '\n';
  out += kInterpolationHeading;
  appendPointRows(out, table);
}

std::string makeReport() {
  std::string report;
  // Only spares reallocations: a longer report would still grow past it.
  report.reserve(2048);  // the whole report is about 1.1 kB

  // Every stage reads the working copy of the points, never the built-in table.
  const std::array<spline::Point, spline::kPointCount> points = kInputPoints;
  appendInputSection(report, points);

  spline::CubicSpline curve;
  spline::computeCoefficients(curve, points);
  appendCoefficientSection(report, curve);

  spline::interpolate(curve, points, interpolationTable);
  appendInterpolationSection(report, interpolationTable);
  return report;
}

}  // namespace app
