#pragma once

// The head of a points' input as the reader settles it, for the readers of many series.

#include <cstdint>
#include <cstdio>

#include "input/read_points.hpp"
#include "input/read_series.hpp"
#include "line_parser.hpp"

namespace input::detail {

struct Head : InputHead {
  std::int64_t headerLine = 0;            // the header's line, 0 without one
  Separator separator = Separator::none;  // what splits every line, as chosen columns split it
};

// Reads the input's first lines that are not skipped (the header, if any, and the line after
// it) as readPoints reads them with options. Throws InputError as readPoints does for them.
Head readHeadOf(std::FILE* stream, const ReadOptions& options);

}  // namespace input::detail
