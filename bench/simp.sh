#!/usr/bin/env bash
# The CNF simplifier (simplify, then solve, then extend the model) against plain MiniSat,
# on the hard clauses of the real 64,000-package documents (the encoding of the default
# criteria list, as a run sends it to its back end) and on random 3-SAT with 200 variables
# at clause ratio 4.26. Per instance: variables, clauses, clauses left after
# simplification, variables eliminated, both answers, and the CPU milliseconds of each
# whole process (task clock: user and system, start-up and parsing included, measured the
# same way for both), the smallest and the median of $Z2_REPEAT runs (default 9), run in
# turn so that the machine's load falls on both alike. With valgrind at hand, the
# documents' rows also give both processes' instruction counts (millions), which a loaded
# machine does not disturb. A last part gives the task clock of simp_driver alone on one
# clause of n literals (n from $Z2_LONG, default 10,000 40,000 80,000 320,000), the
# smallest and the median of $Z2_REPEAT runs; "cap" where a run reached the cap.
#   bench/simp.sh [build-dir] [random-instances]   (defaults build-bench, 10)
#   env: Z2_PART ("minisat" for the comparison alone, "long" for the last part alone);
#        Z2_SIMP, the simp_driver of the last part (default the build's)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-bench}"
randoms="${2:-10}"
repeat="${Z2_REPEAT:-9}"
cap="${Z2_CAP:-600}"
part="${Z2_PART:-both}"
source bench/common.sh
bench_build Release simp_driver hard_clause_dump
simp="${Z2_SIMP:-$build/bin/simp_driver}"
command -v minisat >/dev/null || { echo "minisat is not installed" >&2; exit 1; }
command -v perf >/dev/null || { echo "perf is not installed (it measures the task clock)" >&2; exit 1; }

row() { printf '%-24s %5s %6s %5s %5s | %-5s %-5s | %7s %7s %7s %7s %5s %5s | %6s %6s %5s\n' "$@"; }

# task_ms OUT CMD...: the task clock of one capped run in milliseconds; output in OUT.
task_ms() {
  local out="$1"
  shift
  perf stat -x, -e task-clock -o "$tmp/stat" timeout "$cap" "$@" >"$out" 2>&1 || true
  awk -F, '/task-clock/ { printf "%.1f", $1 }' "$tmp/stat"
}
# min_median FILE: the smallest and the median of the numbers in FILE.
min_median() { sort -n "$1" | awk '{ a[NR] = $1 } END { print a[1], a[int((NR + 1) / 2)] }'; }
# instructions CMD...: millions of instructions of the whole process, or "-".
instructions() {
  command -v valgrind >/dev/null || { echo "-"; return; }
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" >/dev/null 2>"$tmp/cg" || true
  awk '/Collected :/ { printf "%.1f", $NF / 1e6 }' "$tmp/cg"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a > 0) printf "%.2f", b / a; else print "-" }'; }
answer() { grep -q "UNSATISFIABLE" "$1" && echo UNSAT || (grep -q "SATISFIABLE" "$1" && echo SAT || echo "-"); }

instance_row() {
  local name="$1" cnf="$2" count_instructions="$3"
  : >"$tmp/ms.times"
  : >"$tmp/simp.times"
  for _ in $(seq "$repeat"); do
    task_ms "$tmp/ms.out" minisat -verb=1 "$cnf" >>"$tmp/ms.times"
    echo >>"$tmp/ms.times"
    task_ms "$tmp/simp.out" "$build/bin/simp_driver" --quiet "$cnf" >>"$tmp/simp.times"
    echo >>"$tmp/simp.times"
  done
  read -r ms_min ms_med <<<"$(min_median "$tmp/ms.times")"
  read -r simp_min simp_med <<<"$(min_median "$tmp/simp.times")"
  local ms_i="-" simp_i="-"
  if [ "$count_instructions" = yes ]; then
    ms_i="$(instructions minisat "$cnf")"
    simp_i="$(instructions "$build/bin/simp_driver" --quiet "$cnf")"
  fi
  read -r vars clauses <<<"$(awk '/^c variables/ { print $3, $5 }' "$tmp/simp.out")"
  read -r left elim <<<"$(awk '/^c after simplification/ { print $5, $8 }' "$tmp/simp.out")"
  row "$name" "$vars" "$clauses" "$left" "$elim" "$(answer "$tmp/ms.out")" "$(answer "$tmp/simp.out")" \
    "$ms_min" "$ms_med" "$simp_min" "$simp_med" "$(ratio "$ms_min" "$simp_min")" "$(ratio "$ms_med" "$simp_med")" \
    "$ms_i" "$simp_i" "$(ratio "$ms_i" "$simp_i")"
}

document_row() {
  "$build/bin/hard_clause_dump" "$2" "$tmp/$1.cnf" >/dev/null 2>&1 || true
  instance_row "$1" "$tmp/$1.cnf" yes
  rm -f "$tmp/$1.cnf"
}

long_clause_rows() {
  echo "One clause of n literals: task clock of simp_driver in ms (min and median of $repeat runs)"
  printf '%-8s %-6s %9s %9s\n' n answer "ms min" "ms med"
  local n capped
  for n in ${Z2_LONG:-10000 40000 80000 320000}; do
    awk -v n="$n" 'BEGIN { print "p cnf", n, 1; for (i = 1; i <= n; i++) printf "%d ", i; print "0" }' >"$tmp/long.cnf"
    : >"$tmp/long.times"
    capped=no
    for _ in $(seq "$repeat"); do
      task_ms "$tmp/long.out" "$simp" --quiet "$tmp/long.cnf" >>"$tmp/long.times"
      echo >>"$tmp/long.times"
      [ "$(answer "$tmp/long.out")" = "-" ] && capped=yes
    done
    if [ "$capped" = yes ]; then
      printf '%-8s %-6s %9s %9s\n' "$n" - cap cap
    else
      read -r lo med <<<"$(min_median "$tmp/long.times")"
      printf '%-8s %-6s %9s %9s\n' "$n" "$(answer "$tmp/long.out")" "$lo" "$med"
    fi
  done
  rm -f "$tmp/long.cnf"
}

if [ "$part" = long ]; then
  long_clause_rows
  exit 0
fi

echo "CPU: task clock in ms (min and median of $repeat runs); instructions in millions"
row instance vars cls left elim minisat simp "ms min" "ms med" "simp min" "simp med" "r min" "r med" "ms I" "simp I" "r I"
each_document '*' document_row
for seed in $(seq "$randoms"); do
  awk -v n=200 -v ratio=4.26 -v seed="$seed" 'BEGIN {
    srand(seed); m = int(n * ratio); print "p cnf", n, m
    for (i = 0; i < m; i++) {
      a = 1 + int(rand() * n); do b = 1 + int(rand() * n); while (b == a)
      do c = 1 + int(rand() * n); while (c == a || c == b)
      printf "%d %d %d 0\n", (rand() < 0.5 ? -a : a), (rand() < 0.5 ? -b : b), (rand() < 0.5 ? -c : c)
    }
  }' >"$tmp/random.cnf"
  instance_row "random-200-4.26-$seed" "$tmp/random.cnf" no
done
[ "$part" = minisat ] || long_clause_rows
