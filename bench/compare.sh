#!/usr/bin/env bash
# zizuza2 (default mode) and aspcud side by side on the real 64,000-package documents,
# under the criteria paranoid, trendy-size and upgrade. Per document and criterion: the
# whole run's wall and CPU seconds, peak memory (KiB), the cost vector (as the test
# oracles define the criteria) and whether cudf-check accepts the solution, for both
# solvers. Every run is capped at 600 s (override with Z2_CAP); a capped run shows "cap".
#   bench/compare.sh [build-dir] [document-pattern]   (defaults build-bench, all documents)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-bench}"
pattern="${2:-*}"
cap="${Z2_CAP:-600}"
source bench/common.sh
bench_build Release zizuza2 z2_cost_vector

# check PROBLEM SOLUTION-DOCUMENT ANSWERED: "ok", "REJECTED" or "-" (no solution). An
# empty installation is a solution too: ANSWERED says whether the solver gave one.
check() {
  if [ "$3" != yes ]; then echo "-"; return; fi
  cudf_verdict "$1" "$2"
}

# document_rows NAME PROBLEM: both solvers under each criterion.
document_rows() {
  local name="$1" problem="$2"
  for c in paranoid trendy-size upgrade; do
    ac="$(aspcud_criteria "$c")"
    z2="$(measure "$tmp/z2.out" "$build/bin/zizuza2" -c "$c" "$problem")"
    # The solution block as a CUDF solution document for cudf-check.
    sed -n '/^# beginning of solution/,/^# end of solution/p' "$tmp/z2.out" | grep -v '^#' >"$tmp/z2.sol" || true
    z2_costs="$("$build/bin/z2_cost_vector" "$problem" "$tmp/z2.out" "$ac" 2>/dev/null || echo "?")"
    z2_answered=no
    grep -q '^# beginning of solution' "$tmp/z2.out" && z2_answered=yes
    z2_check="$(check "$problem" "$tmp/z2.sol" "$z2_answered")"

    rm -f "$tmp/asp.sol"
    asp="$(measure "$tmp/asp.out" aspcud "$problem" "$tmp/asp.sol" "$ac")"
    # No file at all is no answer; an empty one installs nothing.
    [ -e "$tmp/asp.sol" ] || echo FAIL >"$tmp/asp.sol"
    asp_costs="$("$build/bin/z2_cost_vector" "$problem" "$tmp/asp.sol" "$ac" 2>/dev/null || echo "?")"
    asp_answered=no
    grep -q '^FAIL' "$tmp/asp.sol" || asp_answered=yes
    asp_check="$(check "$problem" "$tmp/asp.sol" "$asp_answered")"

    read -r zw zc zm _ <<<"$z2 - -"
    read -r aw ac_ am _ <<<"$asp - -"
    printf '%-24s %-12s | %-8s %-8s %-9s %-24s %-8s | %-8s %-8s %-9s %-24s %-8s\n' \
      "$name" "$c" "$zw" "$zc" "$zm" "$z2_costs" "$z2_check" "$aw" "$ac_" "$am" "$asp_costs" "$asp_check"
  done
}

printf '%-24s %-12s | %-8s %-8s %-9s %-24s %-8s | %-8s %-8s %-9s %-24s %-8s\n' \
  document criterion z2-wall z2-cpu z2-KiB z2-costs z2-check asp-wall asp-cpu asp-KiB asp-costs asp-check
each_document "$pattern" document_rows
