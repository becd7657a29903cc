#pragma once

// The report for any points, written as it is formatted: in blocks of rows, formatted on
// several threads and written in order, so that memory stays bounded whatever the size.

#include <span>
#include <vector>

#include "options.hpp"
#include "platform/output.hpp"
#include "spline/cubic_spline.hpp"
#include "spline/point.hpp"

namespace app {

struct ReportLayout {
  std::vector<Section> sections;  // in the report's order
  int samplesPerSegment = 4;
  bool exact = false;              // every number with the digits that read back exactly
  std::span<const double> at;      // the x values of the evaluation section
  std::span<const double> atY;     // the curve's values there
};

// Writes the report of the curve through points to out, on threads threads. Returns false
// when a write failed; the output then ends where it failed.
bool writeReport(const spline::CubicSpline& curve, std::span<const spline::Point> points,
                 const ReportLayout& layout, platform::StandardOutput& out, int threads);

}  // namespace app
