/* Writes N deterministic noisy points for the smoothing benchmark: x[i] = i + U(-0.3, 0.3), a
   jittered regular grid, so that no two x are closer than 0.4, and y = sin(x / (N / 20)) plus
   normal noise of standard deviation 0.3 (Box-Muller), every number with 17 significant
   digits.
     make_noisy_points N > points.txt */
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

static uint64_t state = 0x853C49E6748FEA9BULL;

static double uniform(void) { /* in [0, 1) */
  state = state * 6364136223846793005ULL + 1442695040888963407ULL;
  return (double)(state >> 11) * 0x1p-53;
}

static double normal(void) {
  const double u = 1.0 - uniform(); /* in (0, 1] */
  const double v = uniform();
  return sqrt(-2.0 * log(u)) * cos(6.283185307179586 * v);
}

int main(int argc, char** argv) {
  if (argc != 2 || atol(argv[1]) < 1) {
    fprintf(stderr, "usage: make_noisy_points N\n");
    return 2;
  }
  const long n = atol(argv[1]);
  const double scale = (double)n / 20.0;
  for (long i = 0; i < n; ++i) {
    const double x = (double)i + (uniform() - 0.5) * 0.6;
    printf("%.17g,%.17g\n", x, sin(x / scale) + 0.3 * normal());
  }
  return fflush(stdout) != 0;
}
