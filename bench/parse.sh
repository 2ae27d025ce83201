#!/usr/bin/env bash
# Times the reading of the real 64,000-package documents: CPU seconds and peak memory of
# one process per document, first through the scanner and the grammar alone, then with
# the model builder filling the encoder's tables (nothing is encoded or solved).
# Target: under 1 s of CPU and 250 MB of peak memory for one 41 MB document.
#   bench/parse.sh [build-dir]      (default build-bench; built when missing)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-bench}"
source bench/common.sh
bench_build RelWithDebInfo cudf_parse

# parse_document NAME PATH: both readings of one document.
parse_document() {
  local criterion=paranoid
  case "$1" in sized-*) criterion=paranoid-size ;; esac
  "$build/bin/cudf_parse" -c "$criterion" "$2"
  "$build/bin/cudf_parse" --model -c "$criterion" "$2"
}

each_document "*" parse_document
