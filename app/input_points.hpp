#pragma once

#include <array>

#include "spline/cubic_spline.hpp"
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

}  // namespace app
