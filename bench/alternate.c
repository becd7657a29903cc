/* Runs two programs alternately, ROUNDS times each, with standard output on /dev/null,
   and prints the median wall time of each and their ratio (second over first). */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

/* Returns the wall time in microseconds from before the fork until the child is reaped, so process
   creation and program loading count too. */
static double run(const char* path, int devnull) {
  struct timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(devnull, 1);
    execl(path, path, (char*)NULL);
    /* Reached only when execl fails; 127 then trips the parent's exit status check, and _exit
       skips flushing stdio buffers copied from the parent. */
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  clock_gettime(CLOCK_MONOTONIC, &end);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fprintf(stderr, "alternate: %s failed\n", path);
    exit(1);
  }
  /* The nanosecond difference may be negative: 1 s and -999000000 ns give 1000000 - 999000 = 1000
     us. */
  return (double)(end.tv_sec - start.tv_sec) * 1e6 + (double)(end.tv_nsec - start.tv_nsec) / 1e3;
}

static const char* name(const char* path) {
  const char* slash = strrchr(path, '/');
  return slash != NULL ? slash + 1 : path;
}

static int compare(const void* a, const void* b) {
  const double x = *(const double*)a, y = *(const double*)b;
  /* Gives 1, 0 or -1; a difference cut to int would make times 0.4 us apart equal. */
  return (x > y) - (x < y);
}

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: alternate ROUNDS FIRST SECOND\n");
    return 2;
  }
  const int rounds = atoi(argv[1]);
  double* first = malloc(sizeof(double) * (size_t)rounds);
  double* second = malloc(sizeof(double) * (size_t)rounds);
  const int devnull = open("/dev/null", O_WRONLY);
  if (rounds < 1 || first == NULL || second == NULL || devnull < 0) {
    return 2;
  }
  /* Taking turns lets slow drift in machine load fall on both programs alike. */
  for (int i = 0; i < rounds; ++i) {
    first[i] = run(argv[2], devnull);
    second[i] = run(argv[3], devnull);
  }
  qsort(first, (size_t)rounds, sizeof(double), compare);
  qsort(second, (size_t)rounds, sizeof(double), compare);
  /* An even count takes the upper middle value: 4 rounds read index 2, the third smallest. */
  const double m1 = first[rounds / 2], m2 = second[rounds / 2];
  printf("median wall time over %d alternating runs: %s %.1f us, %s %.1f us, ratio %.3f\n", rounds,
         name(argv[2]), m1, name(argv[3]), m2, m2 / m1);
  free(first);
  free(second);
  return 0;
}
