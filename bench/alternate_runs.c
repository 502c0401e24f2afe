/* Times whole runs of two programs, alternating them: A, B, A, B, ...
 *
 *   alternate_runs RUNS INPUT PROGRAM_A PROGRAM_B
 *
 * Each run starts the program with posix_spawn in the current directory,
 * standard input opened on the file INPUT, standard output on /dev/null,
 * and is timed from just before the spawn to the return of wait4
 * (CLOCK_MONOTONIC): the cost of starting the process, its work and its
 * exit. The processor time the process used (user + system, from wait4)
 * is kept too: on a machine busy with other work it is the steadier of
 * the two. A run that does not exit with status 0 stops the measurement.
 * Ten unmeasured runs of each come first (page cache, loader caches).
 * Prints each program's median wall time with its quartiles and its median
 * processor time, in microseconds, and the ratios of the medians, B over
 * A. */
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

struct Times {
  double wall, cpu; /* microseconds */
};

static double microseconds(struct timeval t) {
  return (double)t.tv_sec * 1e6 + (double)t.tv_usec;
}

static struct Times run_once(const char *program, const char *input) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input, O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  char *argv[] = {(char *)program, NULL};
  struct timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  pid_t pid;
  int status = -1;
  struct rusage usage;
  if (posix_spawn(&pid, program, &actions, NULL, argv, environ) != 0 ||
      wait4(pid, &status, 0, &usage) != pid) {
    perror(program);
    exit(2);
  }
  clock_gettime(CLOCK_MONOTONIC, &end);
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fprintf(stderr, "%s: run failed (wait status %d)\n", program, status);
    exit(2);
  }
  struct Times times;
  times.wall = (double)(end.tv_sec - start.tv_sec) * 1e6 +
               (double)(end.tv_nsec - start.tv_nsec) / 1e3;
  times.cpu = microseconds(usage.ru_utime) + microseconds(usage.ru_stime);
  return times;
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
  double *wall[2], *cpu[2];
  for (int p = 0; p < 2; ++p) {
    wall[p] = malloc(sizeof(double) * (size_t)runs);
    cpu[p] = malloc(sizeof(double) * (size_t)runs);
  }
  for (int i = 0; i < 10; ++i)
    for (int p = 0; p < 2; ++p)
      run_once(programs[p], input);
  for (int i = 0; i < runs; ++i)
    for (int p = 0; p < 2; ++p) {
      const struct Times times = run_once(programs[p], input);
      wall[p][i] = times.wall;
      cpu[p][i] = times.cpu;
    }
  double wall_median[2], cpu_median[2];
  for (int p = 0; p < 2; ++p) {
    qsort(wall[p], (size_t)runs, sizeof(double), compare);
    qsort(cpu[p], (size_t)runs, sizeof(double), compare);
    wall_median[p] = quantile(wall[p], runs, 0.5);
    cpu_median[p] = quantile(cpu[p], runs, 0.5);
    printf("%-8s median %8.1f us wall (quartiles %.1f .. %.1f), %8.1f us "
           "processor  %s\n",
           p == 0 ? "floor" : "sshsum", wall_median[p],
           quantile(wall[p], runs, 0.25), quantile(wall[p], runs, 0.75),
           cpu_median[p], programs[p]);
  }
  printf("ratio    %.2f wall, %.2f processor  (sshsum / floor, medians of %d "
         "runs each)\n",
         wall_median[1] / wall_median[0], cpu_median[1] / cpu_median[0], runs);
  return 0;
}
