#!/usr/bin/env bash
# Runs the encoder's oracle checks on many generated documents: every printed solution
# must pass cudf-check, and no answer of aspcud that cudf-check accepts may beat the exact
# optimum of the encoded formula, for every built-in criteria list (see
# tests/encoder/oracle_test.cc; runs where ours beats aspcud are counted).
#   scripts/validate-encoder.sh [documents per group (default 200)] [first seed (default 1000)]
# Builds in $BUILD_DIR (default build-validate); NO_BUILD=1 uses that build as it is.
# Three groups run, the second and third with half the documents each.
set -euo pipefail
cd "$(dirname "$0")/.."
samples=${1:-200}
first=${2:-1000}
build=${BUILD_DIR:-build-validate}
if [ "${NO_BUILD:-0}" != 1 ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" -j4 --target encoder_oracle_tests >/dev/null
fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
rc=0
Z2_ENCODER_SAMPLES=$samples Z2_ENCODER_FIRST_SEED=$first \
  "$build/bin/encoder_oracle_tests" --gtest_brief=1 >"$log" 2>/dev/null || rc=$?
grep -v '^# \|^no solution$' "$log" || true
echo "validate-encoder: $((samples * 2)) documents from seed $first: $([ $rc = 0 ] && echo passed || echo FAILED)"
exit $rc
