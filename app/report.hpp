#pragma once

#include <span>
#include <string>
#include <string_view>

#include "spline/cubic_spline.hpp"
#include "spline/point.hpp"

namespace app {

// The report's sections, in their order; their records are in report_sections.hpp.
enum class Section {
  input,
  smoothing,
  coefficient,
  interpolation,
  evaluation,
  integral,
  solve,
  extrema
};
inline constexpr int kSectionCount = 8;

// How the report is written (--format): the text of the sections, or one JSON document.
enum class ReportFormat { text, json };

// The heading lines of each section: its title, the coefficient section's formula, and
// the column names.
inline constexpr std::string_view kInputHeading = "input data\nn,xn,yn\n";
inline constexpr std::string_view kSmoothingHeading = "smoothing\nquantity,value\n";
inline constexpr std::string_view kCoefficientHeading =
    "coefficient\ny=an*(x-xn)^3+bn*(x-xn)^2+cn*(x-xn)+dn\nn,an,bn,cn,dn\n";
inline constexpr std::string_view kInterpolationHeading = "interpolation\nNo,xn,yn\n";
inline constexpr std::string_view kEvaluationHeading = "evaluation\nNo,x,y\n";
inline constexpr std::string_view kDerivativesHeading = "evaluation\nNo,x,y,dy,d2y\n";
inline constexpr std::string_view kIntegralHeading = "integral\nNo,a,b,area\n";
inline constexpr std::string_view kSolveHeading = "solve\nNo,y,x\n";
inline constexpr std::string_view kExtremaHeading = "extrema\nNo,x,y,kind\n";

// The report's three sections, each appended to out: a title line, a line of column names
// and one row per item; every section after the first starts with an empty line.
void appendInputSection(std::string& out, std::span<const spline::Point> points);
void appendCoefficientSection(std::string& out, const spline::CubicSpline& curve);
void appendInterpolationSection(std::string& out, std::span<const spline::Point> table);

// Runs every stage for the built-in points and returns the whole report.
std::string makeReport();

}  // namespace app
