#!/usr/bin/env bash
# Benchmark rows for modes msu3, binc and bincb (msu1 alongside for reference) on the real
# documents: the unweighted criterion paranoid, and the weighted (size) criteria on the
# sized documents. Each run is capped at CAP seconds of wall-clock time (default 600) and
# MEM KiB of virtual memory (default 8 GiB). One table row per run: document, criterion,
# mode, seconds, exit status, the level costs printed ("o " lines), and cudf-check's verdict.
# Runs go with -v; LOGS=dir keeps each run's output there, to see where the time of a run
# that hit the cap went (the last "c current cost" lines tell the level and the bound).
#   usage: bench/msu3.sh [build-dir]
#   env:   BIN (program, default build-dir/bin/zizuza2), CAP, MEM, MODES, ROWS="doc:criterion ..."
#          a mode written "binc+lb" runs "-m binc --calc-lb"
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
bin=${BIN:-$build/bin/zizuza2}
[ -x "$bin" ] || { echo "no $bin: build first" >&2; exit 1; }
cap=${CAP:-600}
mem=${MEM:-8388608}
modes=${MODES:-"msu1 msu3 binc bincb"}
rows=${ROWS:-"install-gimp:paranoid install-mta-swap:paranoid remove-perl-base:paranoid
  sized-install-gimp:paranoid-size sized-remove-perl-base:paranoid-size
  sized-install-gimp:slowlink sized-install-gimp:embedded sized-install-gimp:trendy-size"}

source bench/common.sh
work="$tmp"
logs=${LOGS:-}
[ -z "$logs" ] || mkdir -p "$logs"

printf '%-24s %-14s %-8s %8s %5s %-30s %s\n' document criterion mode seconds exit costs cudf-check
for row in $rows; do
  doc=${row%%:*}
  crit=${row#*:}
  cudf="$work/$doc.cudf"
  [ -f "$cudf" ] || xz -dc "$real/$doc.cudf.xz" >"$cudf"
  for mode in $modes; do
    out="$work/out.txt"
    start=$(date +%s.%N)
    set +e
    args=(-v -m "${mode%+lb}" -c "$crit")
    [ "$mode" = "${mode%+lb}" ] || args+=(--calc-lb)
    (ulimit -v "$mem"; exec timeout --signal=KILL "$cap" "$bin" "${args[@]}" "$cudf") \
      >"$out" 2>"$work/err.txt"
    rc=$?
    set -e
    secs=$(echo "$(date +%s.%N) - $start" | bc)
    costs=$(grep '^o ' "$out" | cut -c3- | paste -sd, - || true)
    check=-
    if [ "$rc" -eq 137 ]; then
      check="cap hit"
    elif grep -q '^# beginning of solution' "$out"; then
      sed -n '/^# beginning of solution/,/^# end of solution/p' "$out" | sed '1d;$d' >"$work/sol.cudf"
      if cudf-check -cudf "$cudf" -sol "$work/sol.cudf" >"$work/check.txt" 2>&1 &&
         grep -q 'is_solution: true' "$work/check.txt"; then
        check=accepted
      else
        check=rejected
      fi
    fi
    [ -z "$logs" ] || { cp "$out" "$logs/$doc.$crit.$mode.out"; cp "$work/err.txt" "$logs/$doc.$crit.$mode.err"; }
    printf '%-24s %-14s %-8s %8.1f %5s %-30s %s\n' "$doc" "$crit" "$mode" "$secs" "$rc" "${costs:--}" "$check"
  done
done
