/* Runs several command lines alternately, ROUNDS times each, with standard output on
   /dev/null, and prints for each one its median wall time and its median processor time
   (user + system, of the command and its threads), in seconds, on one line.
     timeit ROUNDS COMMAND... [-- COMMAND...]... */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

enum { kMaxCommands = 8, kMaxRounds = 1000 };

static double seconds(struct timeval t) { return (double)t.tv_sec + (double)t.tv_usec / 1e6; }

/* Returns the wall time; sets *cpu to the processor time. */
static double run(char** command, int devnull, double* cpu) {
  struct timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(devnull, 1);
    execv(command[0], command);
    _exit(127);
  }
  int status = 0;
  struct rusage usage;
  wait4(pid, &status, 0, &usage);
  *cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  clock_gettime(CLOCK_MONOTONIC, &end);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fprintf(stderr, "timeit: %s failed\n", command[0]);
    exit(1);
  }
  return (double)(end.tv_sec - start.tv_sec) + (double)(end.tv_nsec - start.tv_nsec) / 1e9;
}

static int compare(const void* a, const void* b) {
  const double x = *(const double*)a, y = *(const double*)b;
  return (x > y) - (x < y);
}

static double median(double* values, int n) {
  qsort(values, (size_t)n, sizeof(double), compare);
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int main(int argc, char** argv) {
  const int rounds = argc > 2 ? atoi(argv[1]) : 0;
  if (rounds < 1 || rounds > kMaxRounds) {
    fprintf(stderr, "usage: timeit ROUNDS COMMAND... [-- COMMAND...]...\n");
    return 2;
  }
  char** commands[kMaxCommands];
  int count = 0;
  commands[count++] = argv + 2;
  for (int i = 2; i < argc; ++i) {
    if (strcmp(argv[i], "--") == 0 && count < kMaxCommands) {
      argv[i] = NULL;
      commands[count++] = argv + i + 1;
    }
  }
  static double times[kMaxCommands][kMaxRounds];
  static double cpus[kMaxCommands][kMaxRounds];
  const int devnull = open("/dev/null", O_WRONLY);
  for (int r = 0; r < rounds; ++r)
    for (int c = 0; c < count; ++c) times[c][r] = run(commands[c], devnull, &cpus[c][r]);
  for (int c = 0; c < count; ++c)
    printf("%.6f %.6f\n", median(times[c], rounds), median(cpus[c], rounds));
  return 0;
}
