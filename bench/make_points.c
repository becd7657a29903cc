/* Writes N deterministic points for the scaling benchmark: x strictly increasing with
   random gaps, y a smooth random walk, every number with 17 significant digits.
     make_points N > points.txt */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

static uint64_t state = 0x853C49E6748FEA9BULL;

static double uniform(void) { /* in [0, 1) */
  state = state * 6364136223846793005ULL + 1442695040888963407ULL;
  return (double)(state >> 11) * 0x1p-53;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: make_points N\n");
    return 2;
  }
  const long n = atol(argv[1]);
  double x = 0.0, y = 0.0, slope = 0.0;
  for (long i = 0; i < n; ++i) {
    printf("%.17g,%.17g\n", x, y);
    x += 0.05 + uniform();
    slope += (uniform() - 0.5) * 0.2;
    y += slope * 0.1;
  }
  return fflush(stdout) != 0;
}
