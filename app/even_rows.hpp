#pragma once

// The x values of --grid and --every, as the library walks them (spline/even_rows.hpp).

#include "spline/even_rows.hpp"

namespace app {

using spline::EvenRows;
using spline::everyOver;
using spline::gridOver;
using spline::monthsOver;

}  // namespace app
