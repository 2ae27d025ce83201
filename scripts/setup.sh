#!/usr/bin/env bash
# Fresh machine to first answer: install, build, solve the bundled example.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
build/bin/zizuza2 examples/example.cudf
