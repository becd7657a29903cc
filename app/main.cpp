// spline-report: the cubic spline through the built-in points, as a three-section report
// on standard output (the points, each segment's coefficients, and samples of the curve).

#include <array>
#include <cstddef>
#include <string>

#include "input_points.hpp"
#include "platform/number_format.hpp"
#include "platform/output.hpp"
#include "spline/cubic_spline.hpp"
#include "spline/interpolate.hpp"
#include "spline/point.hpp"

int main() {
  std::string report;
  report.reserve(2048);  // the whole report, written at once at the end

  report += "input data\nn,xn,yn\n";
  std::array<spline::Point, spline::kPointCount> points{};
  for (std::size_t i = 0; i < points.size(); ++i) {
    points[i] = app::kInputPoints[i];
    platform::appendRow(report, static_cast<int>(i), {points[i].x, points[i].y});
  }

  spline::CubicSpline curve;
  spline::computeCoefficients(curve, points);
  report += "\ncoefficient\ny=an*(x-xn)^3+bn*(x-xn)^2+cn*(x-xn)+dn\nn,an,bn,cn,dn\n";
  spline::printCoefficients(curve, report);

  spline::interpolate(curve, points, spline::interpolationTable);
  report += "\ninterpolation\nNo,xn,yn\n";
  for (std::size_t r = 0; r < spline::interpolationTable.size(); ++r) {
    const spline::Point& sample = spline::interpolationTable[r];
    platform::appendRow(report, static_cast<int>(r), {sample.x, sample.y});
  }

  return platform::writeStandardOutput(report, "spline-report") ? 0 : 1;
}
