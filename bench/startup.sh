#!/usr/bin/env bash
# How long a signal that arrives right after the exec can still end zizuza2 by its default
# action: the kernel's part of the exec and the dynamic loader, before the program's first
# step blocks the handled signals. A small launcher starts zizuza2 on a one-package
# document (posix_spawn returns once the exec is done), spins for each delay, sends
# SIGTERM and waits. Each row: the delay in microseconds, the runs, how many the signal
# ended unprinted, and how many printed FAIL or their solution. The load average is
# printed first: the window grows while the process waits for a processor.
#   bench/startup.sh [build-dir] [runs-per-delay]   (default build-bench, 50)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-bench}"
runs="${2:-50}"
source bench/common.sh
bench_build Release zizuza2
z2="$PWD/$build/bin/zizuza2"

cat >"$tmp/launch.c" <<'EOF'
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
extern char** environ;
static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}
/* launch DELAY_US RUNS OUT ERR PROGRAM ARGS... */
int main(int argc, char** argv) {
  const double delay = atof(argv[1]) / 1e6;
  const int runs = atoi(argv[2]);
  int killed = 0, printed = 0;
  for (int i = 0; i < runs; i++) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, argv[3], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, argv[4], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid;
    if (posix_spawn(&pid, argv[5], &fa, NULL, argv + 5, environ) != 0) return 1;
    const double until = now() + delay;
    while (now() < until) {
    }
    kill(pid, SIGTERM);
    int status;
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) killed++;
    else printed++;
    posix_spawn_file_actions_destroy(&fa);
  }
  printf("%8s %5d %7d %8d\n", argv[1], runs, killed, printed);
  return 0;
}
EOF
cc -O2 -o "$tmp/launch" "$tmp/launch.c"
printf 'package: a\nversion: 1\n\nrequest: \ninstall: a\n' >"$tmp/doc.cudf"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
printf '%8s %5s %7s %8s\n' delay-us runs killed printed
for us in 0 50 100 200 300 400 600 800 1000 1500 2000 5000; do
  "$tmp/launch" "$us" "$runs" "$tmp/out" "$tmp/err" "$z2" "$tmp/doc.cudf"
done
