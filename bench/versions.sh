#!/usr/bin/env bash
# Many versions of one name: documents of one package with N versions (10^3 .. 10^5, none
# installed), the request to install it, every mode under paranoid (the changed versions
# form one core of N soft clauses, bounded by one at-most network). Per N and mode:
# wall seconds, CPU seconds and peak memory (KiB) of the whole run, and whether cudf-check
# accepts the solution. Every run is capped at 600 s (override with Z2_CAP).
#   bench/versions.sh [build-dir] [counts] [modes]
#   (defaults build-bench, "1000 3000 10000 30000 100000", "msu1 msu3 pm2 binc rodozo")
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-bench}"
counts="${2:-1000 3000 10000 30000 100000}"
modes="${3:-msu1 msu3 pm2 binc rodozo}"
cap="${Z2_CAP:-600}"
source bench/common.sh
bench_build Release zizuza2 pellix2

printf '%-8s %-8s %9s %9s %11s %s\n' versions mode wall cpu peak_kib check
for n in $counts; do
  awk -v n="$n" 'BEGIN {
    for (i = 1; i <= n; i++) {
      printf "package: p\nversion: %d\n\n", i
    }
    print "request: "; print "install: p"
  }' >"$tmp/doc.cudf"
  for m in $modes; do
    r="$(measure "$tmp/out" "$build/bin/zizuza2" -m "$m" "$tmp/doc.cudf")"
    sed -n '/^# beginning of solution/,/^# end of solution/p' "$tmp/out" | grep -v '^#' >"$tmp/sol" || true
    check="-"
    [ -s "$tmp/sol" ] && check="$(cudf_verdict "$tmp/doc.cudf" "$tmp/sol")"
    read -r wall cpu peak <<<"$r"
    [ "$r" = cap ] && { wall=cap; cpu=cap; peak=cap; }
    printf '%-8s %-8s %9s %9s %11s %s\n' "$n" "$m" "$wall" "$cpu" "$peak" "$check"
  done
done
