#!/usr/bin/env bash
# Builds the CUDF fuzz targets with clang and libFuzzer (in build-fuzz) and runs them for a
# bounded time on the committed seed corpus. Exits non-zero on a crash, a sanitizer
# report or a hang; the failing input is kept in build-fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${Z2_FUZZ_SECONDS:-45}"   # in all, shared by the two targets

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DZIZUZA2_FUZZ=ON -DZIZUZA2_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
for target in cudf_fuzz cudf_model_fuzz; do
  cmake --build build-fuzz -j4 --target "$target" >/dev/null 2>&1 ||
    cmake --build build-fuzz -j4 --target "$target"
done

# Each run grows a private copy of the corpus; the committed seeds stay as they are.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p build-fuzz/artifacts
# fuzz TARGET SECONDS FD_MASK
fuzz() {
  local target="$1" time="$2" mask="$3"
  mkdir -p "$work/$target"
  cp fuzz/corpus/* "$work/$target/"
  # Leaks are not checked: an error that ends a run throws past the grammar's stack, whose
  # token texts the real program never frees either (it exits at that point).
  ASAN_OPTIONS="detect_leaks=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}" \
    "build-fuzz/bin/$target" "$work/$target" -dict=fuzz/cudf.dict -max_total_time="$time" \
    -timeout=10 -rss_limit_mb=2048 -max_len=4096 -detect_leaks=0 -close_fd_mask="$mask" \
    -print_final_stats=1 -artifact_prefix="build-fuzz/artifacts/$target-" \
    2>"build-fuzz/$target.log" || {
    tail -60 "build-fuzz/$target.log"
    echo "fuzz: $target failed, input kept in build-fuzz/artifacts/" >&2
    exit 1
  }
  grep -E "^stat::(number_of_executed_units|peak_rss_mb)" "build-fuzz/$target.log" | sort -u || true
  echo "fuzz: $target, no crash in $time s"
}
# The scanner and the grammar; standard output (the parser's messages) closed.
fuzz cudf_fuzz $((seconds * 4 / 9)) 1
# Through the model builder and the encoder; both streams closed (the encoder's log lines).
fuzz cudf_model_fuzz $((seconds - seconds * 4 / 9)) 3
