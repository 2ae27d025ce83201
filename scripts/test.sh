#!/usr/bin/env bash
# Fresh machine to full test run: install, build, solve the example, run every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
(cd build && ctest --output-on-failure -j"$(nproc)")
# The sanitizer build of the suites labelled "asan", and the bounded fuzz run.
scripts/asan.sh
[ ! -x scripts/fuzz.sh ] || scripts/fuzz.sh
