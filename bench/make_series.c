/* Writes the points of bench/make_points.c (N points, 17 significant digits) as SERIES series
   of N / SERIES points each, for the many-series benchmark:
     make_series N SERIES long  > long.csv    group,x,y: the lines of the series interleaved
                                              (line i is point i / SERIES of series i % SERIES)
     make_series N SERIES one   > one.csv     x,y: the same points as one series (x
                                              increasing)
     make_series N SERIES alone K > k.csv     x,y: series K's points alone
   Series k holds the points k * (N / SERIES) ... of make_points, so that every series is a
   stretch of the one series and every line of long.csv is a line of one.csv with its group. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static uint64_t state = 0x853C49E6748FEA9BULL;

static double uniform(void) { /* in [0, 1) */
  state = state * 6364136223846793005ULL + 1442695040888963407ULL;
  return (double)(state >> 11) * 0x1p-53;
}

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: make_series N SERIES long|one|alone [K]\n");
    return 2;
  }
  const long n = atol(argv[1]);
  const long series = atol(argv[2]);
  const char* form = argv[3];
  const long alone = argc > 4 ? atol(argv[4]) : -1;
  const long each = n / series;
  double* x = malloc(sizeof(double) * (size_t)n);
  double* y = malloc(sizeof(double) * (size_t)n);
  if (x == NULL || y == NULL || each < 1) {
    return 1;
  }
  double px = 0.0, py = 0.0, slope = 0.0;
  for (long i = 0; i < n; ++i) {
    x[i] = px;
    y[i] = py;
    px += 0.05 + uniform();
    slope += (uniform() - 0.5) * 0.2;
    py += slope * 0.1;
  }
  if (strcmp(form, "alone") == 0) {
    printf("x,y\n");
    for (long j = 0; j < each; ++j) {
      printf("%.17g,%.17g\n", x[alone * each + j], y[alone * each + j]);
    }
    return fflush(stdout) != 0;
  }
  const int grouped = strcmp(form, "long") == 0;
  printf(grouped ? "group,x,y\n" : "x,y\n");
  for (long j = 0; j < each; ++j) {
    for (long k = 0; k < series; ++k) {
      const long i = k * each + j;
      if (grouped) {
        printf("s%ld,%.17g,%.17g\n", k, x[i], y[i]);
      }
    }
  }
  if (!grouped) {
    for (long i = 0; i < series * each; ++i) {
      printf("%.17g,%.17g\n", x[i], y[i]);
    }
  }
  free(x);
  free(y);
  return fflush(stdout) != 0;
}
