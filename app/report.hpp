#pragma once

#include <span>
#include <string>

#include "spline/cubic_spline.hpp"
#include "spline/point.hpp"

namespace app {

// The report's three sections, each appended to out: a title line, a line of column names
// and one row per item; every section after the first starts with an empty line.
void appendInputSection(std::string& out, std::span<const spline::Point> points);
void appendCoefficientSection(std::string& out, const spline::CubicSpline& curve);
void appendInterpolationSection(std::string& out, std::span<const spline::Point> table);

// Runs every stage for the built-in points and returns the whole report.
std::string makeReport();

}  // namespace app
