#!/usr/bin/env bash
# Times the reading of the real 64,000-package documents, one process per document:
# CPU seconds and peak memory of the scanner and the grammar alone, of the whole read
# (scanner, grammar, model builder and the encoder's intake tables; nothing encoded), and
# of the whole default run of zizuza2 on the document.
# Target: the whole read of a 41 MB document under 0.4 s of CPU and 100 MB of peak memory.
#   bench/parse.sh [build-dir]      (default build-bench; built when missing)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-bench}"
cap="${Z2_CAP:-600}"
source bench/common.sh
bench_build RelWithDebInfo cudf_parse zizuza2

# cpu_and_peak CMD...: "cpu_s peak_kib" of one run (CPU = user + system).
cpu_and_peak() {
  /usr/bin/time -f "%U %S %M" -o "$tmp/time" "$@" >/dev/null 2>&1 || true
  awk '{ printf "%.2f %d\n", $1 + $2, $3 }' "$tmp/time" | tail -1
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

printf '%-24s %-14s | %8s %10s | %8s %10s | %8s %10s\n' document criterion \
  grammar-s grammar-KiB read-s read-KiB run-s run-KiB
each_document "*" parse_document
