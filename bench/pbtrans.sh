#!/usr/bin/env bash
# The pseudo-Boolean translator on large weighted at-most constraints.
# 1. Modes msu3, binc and bincb under paranoid-size on the sized real documents: each run
#    capped at CAP seconds (default 600) and MEM KiB of virtual memory (default 3 GiB); one
#    row per run with wall seconds, peak resident memory, exit status, the level costs
#    ("o " lines) and cudf-check's verdict. JOBS runs go side by side (default 2).
# 2. One direct translation: N literals (default 300) with weights 1..60 in turn, at most
#    half of their sum, through pb_translate_tool: seconds, peak memory, clauses, fresh ids.
#   usage: bench/pbtrans.sh [build-dir]
#   env:   BIN, TOOL (programs, default build-dir/bin/...), CAP, MEM, JOBS, MODES, DOCS, N,
#          PART ("runs", "direct" or both by default)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
bin=${BIN:-$build/bin/zizuza2}
tool=${TOOL:-$build/bin/pb_translate_tool}
cap=${CAP:-600}
mem=${MEM:-3145728}
jobs=${JOBS:-2}
modes=${MODES:-"msu3 binc bincb"}
docs=${DOCS:-"sized-install-gimp sized-remove-perl-base"}
n=${N:-300}
part=${PART:-both}

source bench/common.sh

# run_one DOC MODE: prints one table row.
run_one() {
  local doc="$1" mode="$2" cudf="$tmp/$1.cudf" dir rc secs peak costs check
  dir="$(mktemp -d "$tmp/run.XXXXXX")"
  rc=0
  (ulimit -v "$mem"; exec /usr/bin/time -f "%e %M" -o "$dir/time" \
     timeout --foreground --signal=KILL "$cap" "$bin" -m "$mode" -c paranoid-size "$cudf") \
    >"$dir/out" 2>"$dir/err" || rc=$?
  secs=$(awk 'END { print $1 }' "$dir/time" 2>/dev/null || echo "?")
  peak=$(awk 'END { printf "%d", $2 / 1024 }' "$dir/time" 2>/dev/null || echo "?")
  costs=$(grep '^o ' "$dir/out" | cut -c3- | paste -sd, - || true)
  check=-
  if [ "$rc" -eq 137 ]; then
    check="cap hit"
  elif grep -q '^# beginning of solution' "$dir/out"; then
    sed -n '/^# beginning of solution/,/^# end of solution/p' "$dir/out" | sed '1d;$d' >"$dir/sol"
    check=$(cudf_verdict "$cudf" "$dir/sol")
  elif grep -q -i 'memory\|bad_alloc' "$dir/err"; then
    check="out of memory"
  fi
  printf '%-24s %-6s %8s %8s %5s %-34s %s\n' "$doc" "$mode" "$secs" "$peak" "$rc" "${costs:--}" "$check"
}

if [ "$part" != direct ]; then
  [ -x "$bin" ] || { echo "no $bin: build first" >&2; exit 1; }
  for doc in $docs; do xz -dc "$real/$doc.cudf.xz" >"$tmp/$doc.cudf"; done
  printf '%-24s %-6s %8s %8s %5s %-34s %s\n' document mode seconds peak-MiB exit costs cudf-check
  i=0
  for doc in $docs; do
    for mode in $modes; do
      while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
      run_one "$doc" "$mode" >"$tmp/row.$i" &
      i=$((i + 1))
    done
  done
  wait
  for ((k = 0; k < i; k++)); do cat "$tmp/row.$k"; done
fi

if [ "$part" != runs ]; then
  [ -x "$tool" ] || { echo "no $tool: build first" >&2; exit 1; }
  args=()
  total=0
  for ((i = 0; i < n; i++)); do
    w=$((i % 60 + 1))
    total=$((total + w))
    args+=("$w:$((i + 1))")
  done
  # The literals are variables 1..n: the fresh ids start past both them and 1000.
  top_id=$((n > 1000 ? n : 1000))
  rc=0
  (ulimit -v "$mem"; exec /usr/bin/time -f "%e %M" -o "$tmp/direct.time" \
     timeout --foreground --signal=KILL "$cap" "$tool" "$top_id" $((total / 2)) "${args[@]}") >"$tmp/direct.out" 2>"$tmp/direct.err" || rc=$?
  clauses=$(grep -c ' 0$' "$tmp/direct.out" || true)
  top=$(awk '/^top / { print $2 }' "$tmp/direct.out")
  printf '\n%-40s %8s %8s %5s %9s %9s\n' constraint seconds peak-MiB exit clauses fresh-ids
  printf '%-40s %8s %8s %5s %9s %9s\n' "$n literals, weights 1-60, <= $((total / 2))" \
    "$(awk 'END { print $1 }' "$tmp/direct.time")" "$(awk 'END { printf "%d", $2 / 1024 }' "$tmp/direct.time")" \
    "$rc" "$clauses" "$(( ${top:-$top_id} - top_id ))"
fi
