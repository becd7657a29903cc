/* The peer: a C program on GSL's natural cubic spline that reads the points with strtod and
   prints the same three sections with printf("%g"): the points, each segment's four
   coefficients (from GSL's derivatives at the segment's ends) and four samples per segment
   plus the last point.
     gsl_peer FILE > report.txt */
#include <gsl/gsl_errno.h>
#include <gsl/gsl_interp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv) {
  FILE* in = argc == 2 ? fopen(argv[1], "r") : NULL;
  if (in == NULL) {
    fprintf(stderr, "usage: gsl_peer FILE\n");
    return 2;
  }
  size_t n = 0, capacity = 1024;
  double* x = malloc(capacity * sizeof *x);
  double* y = malloc(capacity * sizeof *y);
  char line[512];
  while (fgets(line, sizeof line, in) != NULL) {
    char* end = NULL;
    const double xv = strtod(line, &end);
    if (end == line) continue;
    while (*end == ',' || *end == ' ' || *end == '\t') ++end;
    const double yv = strtod(end, NULL);
    if (n == capacity) {
      capacity *= 2;
      x = realloc(x, capacity * sizeof *x);
      y = realloc(y, capacity * sizeof *y);
    }
    x[n] = xv;
    y[n] = yv;
    ++n;
  }
  fclose(in);

  gsl_interp* spline = gsl_interp_alloc(gsl_interp_cspline, n);
  gsl_interp_accel* accel = gsl_interp_accel_alloc();
  if (gsl_interp_init(spline, x, y, n) != GSL_SUCCESS) return 1;

  printf("input data\nn,xn,yn\n");
  for (size_t i = 0; i < n; ++i) printf("%d,%g,%g\n", (int)i, x[i], y[i]);
  printf("\ncoefficient\ny=an*(x-xn)^3+bn*(x-xn)^2+cn*(x-xn)+dn\nn,an,bn,cn,dn\n");
  for (size_t k = 0; k + 1 < n; ++k) {
    const double h = x[k + 1] - x[k];
    const double left = gsl_interp_eval_deriv2(spline, x, y, x[k], accel);
    const double right = gsl_interp_eval_deriv2(spline, x, y, x[k + 1], accel);
    const double slope = gsl_interp_eval_deriv(spline, x, y, x[k], accel);
    printf("%d,%g,%g,%g,%g\n", (int)k, (right - left) / (6 * h), left / 2, slope, y[k]);
  }
  printf("\ninterpolation\nNo,xn,yn\n");
  int row = 0;
  for (size_t k = 0; k + 1 < n; ++k) {
    const double step = (x[k + 1] - x[k]) / 4;
    for (int s = 0; s < 4; ++s) {
      const double at = x[k] + s * step;
      printf("%d,%g,%g\n", row++, at, gsl_interp_eval(spline, x, y, at, accel));
    }
  }
  printf("%d,%g,%g\n", row, x[n - 1], y[n - 1]);
  gsl_interp_accel_free(accel);
  gsl_interp_free(spline);
  free(x);
  free(y);
  return fflush(stdout) != 0;
}
