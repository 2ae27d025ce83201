#!/usr/bin/env bash
# Mode "rodozo" and the default mode (msu1) side by side on the real 64,000-package
# documents, under the criteria paranoid, trendy-size and upgrade (paranoid-size too on the
# sized documents). Per document and criterion: the whole run's wall and CPU seconds, peak
# memory (KiB), the cost vector (as the test oracles define the criteria) and whether
# cudf-check accepts the solution. Every run is capped at 600 s (override with Z2_CAP); a
# capped run shows "cap".
#   bench/rodozo.sh [build-dir] [document-pattern]   (defaults build-bench, all documents)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-bench}"
pattern="${2:-*}"
real=../shared/bench/real
cap="${Z2_CAP:-600}"

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j4 --target zizuza2 z2_cost_vector >/dev/null

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# aspcud's syntax of the built-in lists, which the cost tool reads.
criteria_text() {
  case "$1" in
    paranoid) echo "-count(removed),-count(changed)" ;;
    paranoid-size) echo "-count(removed),-sum(solution,installedsize),-count(changed)" ;;
    trendy-size) echo "-count(removed),-sum(solution,installedsize),-notuptodate(solution),-unsat_recommends(solution),-count(new)" ;;
    upgrade) echo "-count(down),-notuptodate(solution),-aligned(solution,source,sourceversion),-unsat_recommends(solution),-count(new)" ;;
    *) echo "$1" ;;
  esac
}

# measure LOGFILE CMD...: runs CMD under the cap; prints "wall cpu peak_kib" or "cap".
measure() {
  local log="$1"
  shift
  local rc=0
  /usr/bin/time -f "%e %U %S %M" -o "$tmp/time" timeout "$cap" "$@" >"$log" 2>"$log.err" || rc=$?
  if [ "$rc" -eq 124 ]; then
    echo "cap"
  else
    awk '{ printf "%.2f %.2f %d\n", $1, $2 + $3, $4 }' "$tmp/time" | tail -1
  fi
}

# verdict PROBLEM OUTPUT: "ok", "REJECTED" or "-" (no solution block).
verdict() {
  sed -n '/^# beginning of solution/,/^# end of solution/p' "$2" | grep -v '^#' >"$tmp/sol" || true
  if [ ! -s "$tmp/sol" ]; then echo "-"; return; fi
  # The exit code also reflects the original installation: only the verdict counts.
  cudf-check -cudf "$1" -sol "$tmp/sol" >"$tmp/check.log" 2>&1 || true
  if grep -q 'is_solution: true' "$tmp/check.log"; then echo "ok"; else echo "REJECTED"; fi
}

row() {
  printf '%-24s %-14s | %-8s %-8s %-9s %-26s %-8s | %-8s %-8s %-9s %-26s %-8s\n' "$@"
}

row document criterion rz-wall rz-cpu rz-KiB rz-costs rz-check msu1-wall msu1-cpu msu1-KiB msu1-costs msu1-check
for doc in "$real"/$pattern.cudf.xz; do
  name="$(basename "$doc" .cudf.xz)"
  problem="$tmp/$name.cudf"
  xz -dc "$doc" >"$problem"
  lists="paranoid trendy-size upgrade"
  case "$name" in sized-*) lists="paranoid paranoid-size trendy-size upgrade" ;; esac
  for c in $lists; do
    ct="$(criteria_text "$c")"
    rz="$(measure "$tmp/rz.out" "$build/bin/zizuza2" -m rodozo -c "$c" "$problem")"
    rz_costs="$("$build/bin/z2_cost_vector" "$problem" "$tmp/rz.out" "$ct" 2>/dev/null || echo "?")"
    rz_check="$(verdict "$problem" "$tmp/rz.out")"
    # The default mode prints its solution at the end only with -v given twice.
    ms="$(measure "$tmp/ms.out" "$build/bin/zizuza2" -m msu1 -v -v -c "$c" "$problem")"
    ms_costs="$("$build/bin/z2_cost_vector" "$problem" "$tmp/ms.out" "$ct" 2>/dev/null || echo "?")"
    ms_check="$(verdict "$problem" "$tmp/ms.out")"
    read -r rw rc rm _ <<<"$rz - - -"
    read -r mw mc mm _ <<<"$ms - - -"
    row "$name" "$c" "$rw" "$rc" "$rm" "$rz_costs" "$rz_check" "$mw" "$mc" "$mm" "$ms_costs" "$ms_check"
  done
  rm -f "$problem"
done
