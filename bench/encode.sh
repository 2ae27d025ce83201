#!/usr/bin/env bash
# Times the encoding of the real 64,000-package documents, after the parse: CPU seconds
# of Encoder::encode alone (slicing, clauses, criteria, interval chains), on a back end
# that only counts clauses. Target: under 1 s per document.
#   bench/encode.sh [build-dir]      (default build-bench)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-bench}"
source bench/common.sh
bench_build RelWithDebInfo encode_bench

# encode_document NAME PATH: the encoding under each criteria list.
encode_document() {
  local criteria="paranoid trendy-size dist-upgrade" c
  case "$1" in sized-*) criteria="paranoid-size slowlink trendy-size" ;; esac
  for c in $criteria; do
    "$build/bin/encode_bench" "$c" "$2" 2>/dev/null | sed "s|$tmp/||"
  done
}

each_document "*" encode_document
