// spline-report: the cubic spline through a set of points, as a report on standard output
// (the points, each segment's coefficients, and samples of the curve). Without arguments,
// the built-in points; see --help for the rest.

#include <malloc.h>

#include <cstddef>
#include <span>

#include "run.hpp"

int main(int argc, char** argv) {
#ifdef M_ARENA_MAX
  // One heap for every thread of the run: glibc would give each thread that allocates an
  // arena of its own, reserving 64 MiB of address space each, so that under a limit on it
  // (ulimit -v) more threads ran out of memory where one did not. The threads' allocations
  // are few and large (their buffers), so they do not wait on one another for it.
  mallopt(M_ARENA_MAX, 1);
#endif
#ifdef M_MMAP_THRESHOLD
  // Blocks from 128 KiB up mapped each on its own and unmapped when freed, all the run long.
  // Left to itself, glibc raises this threshold to the size of the largest such block freed
  // (and the heap's trim threshold to twice that): once the threads' byte ranges of a large
  // file had been freed, for want of room, the buffers of the one stream that then reads it
  // stayed on the heap, some 28 MiB on 15 threads for 10^7 points, and the run went out of
  // memory under a limit that one thread met. Setting it keeps the glibc default fixed.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
  return app::run(std::span<const char* const>(argv + 1, static_cast<std::size_t>(argc - 1)));
}
