#!/usr/bin/env bash
# Mode "rodozo" and the default mode (msu1) side by side on the real 64,000-package
# documents, under the criteria paranoid, trendy-size and upgrade (paranoid-size too on the
# sized documents). Per document and criterion: the whole run's wall and CPU seconds, peak
# memory (KiB), the cost vector (as the test oracles define the criteria) and whether
# cudf-check accepts the solution. Every run is capped at 600 s (override with Z2_CAP); a
# capped run shows "cap".
#   bench/rodozo.sh [build-dir] [document-pattern]   (defaults build-bench, all documents)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-bench}"
pattern="${2:-*}"
cap="${Z2_CAP:-600}"
source bench/common.sh
bench_build Release zizuza2 z2_cost_vector

# verdict PROBLEM OUTPUT: "ok", "REJECTED" or "-" (no solution block).
verdict() {
  sed -n '/^# beginning of solution/,/^# end of solution/p' "$2" | grep -v '^#' >"$tmp/sol" || true
  if [ ! -s "$tmp/sol" ]; then echo "-"; return; fi
  cudf_verdict "$1" "$tmp/sol"
}

row() {
  printf '%-24s %-14s | %-8s %-8s %-9s %-26s %-8s | %-8s %-8s %-9s %-26s %-8s\n' "$@"
}

# document_rows NAME PROBLEM: both modes under each criterion.
document_rows() {
  local name="$1" problem="$2"
  lists="paranoid trendy-size upgrade"
  case "$name" in sized-*) lists="paranoid paranoid-size trendy-size upgrade" ;; esac
  for c in $lists; do
    ct="$(aspcud_criteria "$c")"
    rz="$(measure "$tmp/rz.out" "$build/bin/zizuza2" -m rodozo -c "$c" "$problem")"
    rz_costs="$("$build/bin/z2_cost_vector" "$problem" "$tmp/rz.out" "$ct" 2>/dev/null || echo "?")"
    rz_check="$(verdict "$problem" "$tmp/rz.out")"
    # The default mode prints its solution at the end only with -v given twice.
    ms="$(measure "$tmp/ms.out" "$build/bin/zizuza2" -m msu1 -v -v -c "$c" "$problem")"
    ms_costs="$("$build/bin/z2_cost_vector" "$problem" "$tmp/ms.out" "$ct" 2>/dev/null || echo "?")"
    ms_check="$(verdict "$problem" "$tmp/ms.out")"
    read -r rw rc rm _ <<<"$rz - - -"
    read -r mw mc mm _ <<<"$ms - - -"
    row "$name" "$c" "$rw" "$rc" "$rm" "$rz_costs" "$rz_check" "$mw" "$mc" "$mm" "$ms_costs" "$ms_check"
  done
}

row document criterion rz-wall rz-cpu rz-KiB rz-costs rz-check msu1-wall msu1-cpu msu1-KiB msu1-costs msu1-check
each_document "$pattern" document_rows
