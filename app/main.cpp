// spline-report: the cubic spline through a set of points, as a report on standard output
// (the points, each segment's coefficients, and samples of the curve). Without arguments,
// the built-in points; see --help for the rest.

#include <cstddef>
#include <span>

#include "run.hpp"

int main(int argc, char** argv) {
  return app::run(std::span<const char* const>(argv + 1, static_cast<std::size_t>(argc - 1)));
}
