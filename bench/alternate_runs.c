/* Times whole runs of two programs, alternating them: A, B, A, B, ...
 *
 *   alternate_runs RUNS INPUT PROGRAM_A PROGRAM_B
 *
 * Each run starts the program with posix_spawn in the current directory,
 * standard input opened on the file INPUT, standard output on /dev/null,
 * and is timed from just before the spawn to the return of waitpid
 * (CLOCK_MONOTONIC): the cost of starting the process, its work and its
 * exit. A run that does not exit with status 0 stops the measurement.
 * Ten unmeasured runs of each come first (page cache, loader caches).
 * Prints each program's median and quartiles in microseconds and the ratio
 * of the medians, B over A. */
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

static double run_once(const char *program, const char *input) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input, O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  char *argv[] = {(char *)program, NULL};
  struct timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  pid_t pid;
  int status = -1;
  if (posix_spawn(&pid, program, &actions, NULL, argv, environ) != 0 ||
      waitpid(pid, &status, 0) != pid) {
    perror(program);
    exit(2);
  }
  clock_gettime(CLOCK_MONOTONIC, &end);
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fprintf(stderr, "%s: run failed (wait status %d)\n", program, status);
    exit(2);
  }
  return (double)(end.tv_sec - start.tv_sec) * 1e6 +
         (double)(end.tv_nsec - start.tv_nsec) / 1e3;
}

static int compare(const void *a, const void *b) {
  const double x = *(const double *)a, y = *(const double *)b;
  return (x > y) - (x < y);
}

/* The value at fraction q of the sorted sample (nearest rank). */
static double quantile(const double *sorted, int count, double q) {
  int index = (int)(q * (count - 1) + 0.5);
  return sorted[index];
}

int main(int argc, char **argv) {
  if (argc != 5 || atoi(argv[1]) < 1) {
    fprintf(stderr, "usage: %s RUNS INPUT PROGRAM_A PROGRAM_B\n", argv[0]);
    return 2;
  }
  const int runs = atoi(argv[1]);
  const char *input = argv[2];
  const char *programs[2] = {argv[3], argv[4]};
  double *times[2] = {malloc(sizeof(double) * (size_t)runs),
                      malloc(sizeof(double) * (size_t)runs)};
  for (int i = 0; i < 10; ++i)
    for (int p = 0; p < 2; ++p)
      run_once(programs[p], input);
  for (int i = 0; i < runs; ++i)
    for (int p = 0; p < 2; ++p)
      times[p][i] = run_once(programs[p], input);
  double median[2];
  for (int p = 0; p < 2; ++p) {
    qsort(times[p], (size_t)runs, sizeof(double), compare);
    median[p] = quantile(times[p], runs, 0.5);
    printf("%-8s median %8.1f us  (quartiles %.1f .. %.1f)  %s\n",
           p == 0 ? "floor" : "sshsum", median[p],
           quantile(times[p], runs, 0.25), quantile(times[p], runs, 0.75),
           programs[p]);
  }
  printf("ratio    %.2f  (median sshsum / median floor, %d runs each)\n",
         median[1] / median[0], runs);
  return 0;
}
