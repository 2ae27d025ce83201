#!/usr/bin/env bash
# Builds the CUDF fuzz target with clang and libFuzzer (in build-fuzz) and runs it for a
# bounded time on the committed seed corpus. Exits non-zero on a crash, a sanitizer
# report or a hang; the failing input is kept in build-fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${Z2_FUZZ_SECONDS:-45}"

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DZIZUZA2_FUZZ=ON -DZIZUZA2_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j4 --target cudf_fuzz >/dev/null 2>&1 ||
  cmake --build build-fuzz -j4 --target cudf_fuzz

# The run grows a private copy of the corpus; the committed seeds stay as they are.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp fuzz/corpus/* "$work/"
mkdir -p build-fuzz/artifacts
# Standard output carries the parser's messages for every input: closed to keep the log short.
# Leaks are not checked: an error that ends a run throws past the grammar's stack, whose
# token texts the real program never frees either (it exits).
ASAN_OPTIONS="detect_leaks=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}" build-fuzz/bin/cudf_fuzz "$work" -dict=fuzz/cudf.dict -max_total_time="$seconds" -timeout=10 \
  -rss_limit_mb=2048 -max_len=4096 -detect_leaks=0 -close_fd_mask=1 -print_final_stats=1 \
  -artifact_prefix=build-fuzz/artifacts/ 2>build-fuzz/fuzz.log || {
  tail -60 build-fuzz/fuzz.log
  echo "fuzz: failure, input kept in build-fuzz/artifacts/" >&2
  exit 1
}
grep -E "^stat::(number_of_executed_units|peak_rss_mb)" build-fuzz/fuzz.log | sort -u || true
echo "fuzz: no crash in ${seconds} s"
