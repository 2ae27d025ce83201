#!/usr/bin/env bash
# Size and speed of every at-most encoding: for n in {16, 64, 256, 1024} with the bound
# n / 2 (the weighted ones with seeded random weights 1..1000), the fresh variables, the
# distinct clauses and the CPU milliseconds of one encoding, each in a process of its own.
#   bench/encodings.sh [build-dir]      (default build-bench)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-bench}"
source bench/common.sh
bench_build Release encodings_bench
"$build/bin/encodings_bench" >"$tmp/head"
count="$(head -1 "$tmp/head")"
tail -n +2 "$tmp/head"
for ((i = 0; i < count; i++)); do
  for n in 16 64 256 1024; do
    "$build/bin/encodings_bench" "$i" "$n"
  done
done
