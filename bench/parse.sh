#!/usr/bin/env bash
# Times the reading of the real 64,000-package documents, one process per document:
# CPU seconds and peak memory of the scanner and the grammar alone, of the whole read
# (scanner, grammar, model builder and the encoder's intake tables; nothing encoded), and
# of the whole default run of zizuza2 on the document; then the whole paranoid run side by
# side with aspcud on the same document (wall seconds and peak memory of each, and the
# ratio of the wall times).
# Targets: the whole read of a 41 MB document under 0.4 s of CPU and 100 MB of peak
# memory; the paranoid run at most 0.5x aspcud's wall time and at most its peak memory.
#   bench/parse.sh [build-dir]      (default build-bench; built when missing)
#   Z2_CAP: seconds allowed to one run (default 600).
#   Z2_REPEAT: runs of each read and default-run column, the least CPU reported (default 3).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-bench}"
cap="${Z2_CAP:-600}"
source bench/common.sh
bench_build RelWithDebInfo cudf_parse zizuza2

# cpu_and_peak CMD...: "cpu_s peak_kib" of the command (CPU = user + system): the least
# CPU and the largest peak of Z2_REPEAT runs (default 3), since the machine is shared.
cpu_and_peak() {
  : >"$tmp/times"
  for _ in $(seq "${Z2_REPEAT:-3}"); do
    /usr/bin/time -f "%U %S %M" -o "$tmp/time" "$@" >/dev/null 2>&1 || true
    tail -1 "$tmp/time" >>"$tmp/times"
  done
  awk 'NR == 1 || $1 + $2 < c { c = $1 + $2 } $3 > m { m = $3 } END { printf "%.2f %d\n", c, m }' "$tmp/times"
}

# parse_document NAME PATH: one row per document.
parse_document() {
  local criterion=paranoid
  case "$1" in sized-*) criterion=paranoid-size ;; esac
  read -r gc gm <<<"$(cpu_and_peak "$build/bin/cudf_parse" -c "$criterion" "$2")"
  read -r mc mm <<<"$(cpu_and_peak "$build/bin/cudf_parse" --model -c "$criterion" "$2")"
  read -r rc rm <<<"$(cpu_and_peak timeout "$cap" "$build/bin/zizuza2" -c "$criterion" "$2")"
  printf '%-24s %-14s | %8s %10s | %8s %10s | %8s %10s\n' "$1" "$criterion" "$gc" "$gm" "$mc" "$mm" "$rc" "$rm"
}

# paranoid_pair NAME PATH: the paranoid run of zizuza2 and of aspcud, one after the other.
paranoid_pair() {
  local z a ratio
  z="$(measure "$tmp/z2.out" "$build/bin/zizuza2" -c paranoid "$2")"
  a="$(measure "$tmp/asp.out" aspcud "$2" "$tmp/asp.sol" "$(aspcud_criteria paranoid)")"
  read -r zw zc zm <<<"$z"
  read -r aw ac am <<<"$a"
  ratio="$(awk -v z="$zw" -v a="$aw" 'BEGIN { if (a > 0) printf "%.2f", z / a; else print "-" }')"
  printf '%-24s | %8s %8s %10s | %8s %8s %10s | %6s %6s\n' "$1" "$zw" "$zc" "$zm" "$aw" "$ac" "$am" \
    "$ratio" "$(awk -v z="$zm" -v a="$am" 'BEGIN { printf "%.2f", z / a }')"
}

printf '%-24s %-14s | %8s %10s | %8s %10s | %8s %10s\n' document criterion \
  grammar-s grammar-KiB read-s read-KiB run-s run-KiB
each_document "*" parse_document
echo
printf '%-24s | %8s %8s %10s | %8s %8s %10s | %6s %6s\n' "paranoid run" z2-wall z2-cpu z2-KiB \
  asp-wall asp-cpu asp-KiB wall-x mem-x
each_document "*" paranoid_pair
