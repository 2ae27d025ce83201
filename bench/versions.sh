#!/usr/bin/env bash
# Many versions of one name: documents of one package with N versions (10^3 .. 10^5, none
# installed), the request to install it, every mode under paranoid (the changed versions
# form one core of N soft clauses, bounded by one at-most network). Each N is run twice,
# side by side: the versions alone ("plain"), and each version conflicting with its own
# name ("self"), the form every package takes in documents converted from Debian archives,
# whose clauses go through the interval variables. Per N and mode: wall seconds, CPU
# seconds and peak memory (KiB) of the whole run and whether cudf-check accepts the
# solution, for both forms, then the ratio of their CPU times (self / plain). Every run is
# capped at 600 s (override with Z2_CAP).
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

# versions_doc N SELF: the document, with "conflicts: p" in every stanza when SELF is 1.
versions_doc() {
  awk -v n="$1" -v self="$2" 'BEGIN {
    for (i = 1; i <= n; i++) {
      printf "package: p\nversion: %d\n", i
      if (self) print "conflicts: p"
      print ""
    }
    print "request: "; print "install: p"
  }'
}

# run_one DOC MODE: "wall cpu peak check", or "cap cap cap -".
run_one() {
  local r wall cpu peak check="-"
  r="$(measure "$tmp/out" "$build/bin/zizuza2" -m "$2" "$1")"
  if [ "$r" = cap ]; then
    echo "cap cap cap -"
    return
  fi
  sed -n '/^# beginning of solution/,/^# end of solution/p' "$tmp/out" | grep -v '^#' >"$tmp/sol" || true
  [ -s "$tmp/sol" ] && check="$(cudf_verdict "$1" "$tmp/sol")"
  read -r wall cpu peak <<<"$r"
  echo "$wall $cpu $peak $check"
}

printf '%-8s %-7s | %-9s %9s %9s %-8s | %-9s %9s %9s %-8s | %s\n' versions mode \
  plain_wall cpu peak_kib check self_wall cpu peak_kib check cpu_ratio
for n in $counts; do
  versions_doc "$n" 0 >"$tmp/plain.cudf"
  versions_doc "$n" 1 >"$tmp/self.cudf"
  for m in $modes; do
    read -r pw pc pp pk <<<"$(run_one "$tmp/plain.cudf" "$m")"
    read -r sw sc sp sk <<<"$(run_one "$tmp/self.cudf" "$m")"
    ratio="-"
    if [ "$pc" != cap ] && [ "$sc" != cap ]; then
      ratio="$(awk -v a="$sc" -v b="$pc" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }')"
    fi
    printf '%-8s %-7s | %-9s %9s %9s %-8s | %-9s %9s %9s %-8s | %s\n' "$n" "$m" \
      "$pw" "$pc" "$pp" "$pk" "$sw" "$sc" "$sp" "$sk" "$ratio"
  done
done
