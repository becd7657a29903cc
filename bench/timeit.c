/* Runs several command lines alternately, ROUNDS times each, with standard output on
   /dev/null, and prints each one's median wall time in seconds, one per line.
     timeit ROUNDS COMMAND... [-- COMMAND...]... */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

enum { kMaxCommands = 8, kMaxRounds = 1000 };

static double run(char** command, int devnull) {
  struct timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(devnull, 1);
    execv(command[0], command);
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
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
  const int devnull = open("/dev/null", O_WRONLY);
  for (int r = 0; r < rounds; ++r)
    for (int c = 0; c < count; ++c) times[c][r] = run(commands[c], devnull);
  for (int c = 0; c < count; ++c) {
    qsort(times[c], (size_t)rounds, sizeof(double), compare);
    printf("%.6f\n", rounds % 2 ? times[c][rounds / 2]
                                : (times[c][rounds / 2 - 1] + times[c][rounds / 2]) / 2);
  }
  return 0;
}
