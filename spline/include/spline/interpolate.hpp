#pragma once

#include <array>
#include <span>

#include "spline/cubic_spline.hpp"
#include "spline/point.hpp"

namespace spline {

// Samples per segment: its left end and a quarter, a half and three quarters of its width.
inline constexpr int kSamplesPerSegment = 4;

// The table entries that interpolate writes for a curve through pointCount points.
constexpr int tableEntriesFor(int pointCount) { return kSamplesPerSegment * (pointCount - 1) + 1; }

// The size of the program's interpolation table: the entries for the built-in points.
inline constexpr int kTableSize = tableEntriesFor(kPointCount);

// The program's interpolation table, all zero until interpolate fills it.
extern std::array<Point, kTableSize> interpolationTable;

// Evaluates every segment of the curve at its four sample offsets and writes the samples,
// then the last point, to table[0 .. tableEntriesFor(pointCount) - 1]. The spline's
// coefficients must have been computed from the same points. Throws std::invalid_argument
// when points holds fewer than spline.pointCount points, and std::length_error when the
// table is too short; either way before anything is written.
void interpolate(const CubicSpline& spline, std::span<const Point> points, std::span<Point> table);

}  // namespace spline
