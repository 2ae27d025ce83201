#!/usr/bin/env bash
# The CNF simplifier (simplify, then solve, then extend the model) against plain MiniSat,
# on the hard clauses of the real 64,000-package documents (the encoding of the default
# criteria list, as a run sends it to its back end) and on random 3-SAT with 200 variables
# at clause ratio 4.26. Per instance: variables, clauses, clauses left after
# simplification, variables eliminated, both answers, and the CPU seconds (user + system,
# parsing included) of each whole run, the best of $Z2_REPEAT runs (default 3).
#   bench/simp.sh [build-dir] [random-instances]   (defaults build-bench, 10)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-bench}"
randoms="${2:-10}"
repeat="${Z2_REPEAT:-3}"
cap="${Z2_CAP:-600}"
source bench/common.sh
bench_build Release simp_driver hard_clause_dump
command -v minisat >/dev/null || { echo "minisat is not installed" >&2; exit 1; }

row() { printf '%-26s %7s %8s %8s %7s | %-6s %-6s | %9s %9s %6s\n' "$@"; }

# best_cpu CMD...: the smallest CPU time of $repeat runs, and the last run's output in $tmp/out.
minisat_cpu() {
  local best="" t
  for _ in $(seq "$repeat"); do
    timeout "$cap" minisat -verb=1 "$1" >"$tmp/ms.out" 2>&1 || true
    t="$(awk '/^CPU time/ { print $4 }' "$tmp/ms.out")"
    best="$(awk -v a="$best" -v b="$t" 'BEGIN { if (a == "" || b < a) print b; else print a }')"
  done
  echo "$best"
}
simp_cpu() {
  local best="" t
  for _ in $(seq "$repeat"); do
    timeout "$cap" "$build/bin/simp_driver" --quiet "$1" >"$tmp/simp.out" 2>&1 || true
    t="$(awk '/^c cpu time/ { print $5 + $7 }' "$tmp/simp.out")"
    best="$(awk -v a="$best" -v b="$t" 'BEGIN { if (a == "" || b < a) print b; else print a }')"
  done
  echo "$best"
}
answer() { grep -q "UNSATISFIABLE" "$1" && echo UNSAT || (grep -q "SATISFIABLE" "$1" && echo SAT || echo "-"); }

instance_row() {
  local name="$1" cnf="$2"
  local ms simp
  ms="$(minisat_cpu "$cnf")"
  simp="$(simp_cpu "$cnf")"
  read -r vars clauses <<<"$(awk '/^c variables/ { print $3, $5 }' "$tmp/simp.out")"
  read -r left elim <<<"$(awk '/^c after simplification/ { print $5, $8 }' "$tmp/simp.out")"
  row "$name" "$vars" "$clauses" "$left" "$elim" "$(answer "$tmp/ms.out")" "$(answer "$tmp/simp.out")" \
    "$ms" "$simp" "$(awk -v a="$ms" -v b="$simp" 'BEGIN { if (a > 0) printf "%.2f", b / a; else print "-" }')"
}

document_row() {
  "$build/bin/hard_clause_dump" "$2" "$tmp/$1.cnf" >/dev/null 2>&1 || true
  instance_row "$1" "$tmp/$1.cnf"
  rm -f "$tmp/$1.cnf"
}

row instance vars clauses left elim minisat simp "minisat s" "simp s" ratio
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
  instance_row "random-200-4.26-$seed" "$tmp/random.cnf"
done
