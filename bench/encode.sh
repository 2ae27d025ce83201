#!/usr/bin/env bash
# Times the encoding of the real 64,000-package documents, after the parse: CPU seconds
# of Encoder::encode alone (slicing, clauses, criteria, interval chains), on a back end
# that only counts clauses. Target: under 1 s per document.
#   bench/encode.sh [build-dir]      (default build-bench)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-bench}"
real=../shared/bench/real

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j4 --target encode_bench >/dev/null

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
for doc in "$real"/*.cudf.xz; do
  name="$(basename "$doc" .xz)"
  xz -dc "$doc" >"$tmp/$name"
  criteria="paranoid trendy-size dist-upgrade"
  case "$name" in sized-*) criteria="paranoid-size slowlink trendy-size" ;; esac
  for c in $criteria; do
    "$build/bin/encode_bench" "$c" "$tmp/$name" 2>/dev/null | sed "s|$tmp/||"
  done
  rm -f "$tmp/$name"
done
