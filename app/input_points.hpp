#pragma once

#include <array>

#include "spline/cubic_spline.hpp"
#include "spline/interpolate.hpp"
#include "spline/point.hpp"

namespace app {

// The built-in table; the x values increase strictly.
inline constexpr std::array<spline::Point, spline::kPointCount> kInputPoints{{
    {2041.68, 1575.59},
    {2830.84, 2298.99},
    {3685.07, 1900.71},
    {4191.15, 1353.67},
    {4889.14, 1648.74},
    {5403.39, 2536.84},
}};

// The size of the program's interpolation table: the entries for the built-in points.
inline constexpr int kTableSize = spline::tableEntriesFor(spline::kPointCount);

// The program's interpolation table, all zero until interpolate fills it (in report.cpp:
// the program's, not the library's, which holds no table of the built-in run).
extern std::array<spline::Point, kTableSize> interpolationTable;

}  // namespace app
