#!/usr/bin/env bash
# Times the reading of the real 64,000-package documents: CPU seconds and peak memory of
# one process per document, first through the scanner and the grammar alone, then with
# the model builder filling the encoder's tables (nothing is encoded or solved).
# Target: under 1 s of CPU and 250 MB of peak memory for one 41 MB document.
#   bench/parse.sh [build-dir]      (default build-bench; built when missing)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-bench}"
real=../shared/bench/real

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j4 --target cudf_parse >/dev/null

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
for doc in "$real"/*.cudf.xz; do
  name="$(basename "$doc" .xz)"
  xz -dc "$doc" >"$tmp/$name"
  criterion=paranoid
  case "$name" in sized-*) criterion=paranoid-size ;; esac
  "$build/bin/cudf_parse" -c "$criterion" "$tmp/$name"
  "$build/bin/cudf_parse" --model -c "$criterion" "$tmp/$name"
  rm -f "$tmp/$name"
done
