#!/usr/bin/env bash
# What the time limits let a user expect: the wall-clock seconds of whole runs under
# --timeout-exact and --timeout-approx, with the real pellix2 and sat4j and with stand-ins
# that never end (each starts a process that ignores SIGTERM, and both sleep). Documents:
# a pigeonhole whose second level (least size) no search proves, written here, and the
# desktop meta-package request meta-gnome of bench/meta_docs.sh under trendy-size. Each
# row: the run, its wall seconds (or "cap", past $Z2_CAP seconds, default 600), its exit
# code and its status lines counted.
#   bench/limits.sh [build-dir]   (default build-bench)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-bench}"
cap="${Z2_CAP:-600}"
source bench/common.sh
bench_build Release zizuza2 pellix2
export CLASSPATH=/usr/share/java/org.sat4j.core.jar:/usr/share/java/org.sat4j.pb.jar
z2="$PWD/$build/bin/zizuza2"
bin="$PWD/$build/bin"
mkdir "$tmp/work" "$tmp/endless"
for tool in pellix2 java; do
  printf '#!/bin/sh\n(trap "" TERM; exec sleep 100000) &\nexec sleep 100000\n' >"$tmp/endless/$tool"
  chmod +x "$tmp/endless/$tool"
done

# 12 pigeons, 11 holes, each pigeon's way out of size 1: as in the end-to-end tests.
awk 'BEGIN {
  n = 11; print "preamble: "; print "property: installedsize: int = [0]"; print ""
  for (i = 0; i <= n; i++) {
    printf "package: p%d\nversion: 1\ndepends: ", i
    for (j = 0; j < n; j++) printf "h%dx%d | ", i, j
    printf "x%d\n\n", i
    for (j = 0; j < n; j++) {
      printf "package: h%dx%d\nversion: 1\nconflicts: ", i, j
      sep = ""
      for (k = 0; k <= n; k++) if (k != i) { printf "%sh%dx%d", sep, k, j; sep = ", " }
      printf "\n\n"
    }
    printf "package: x%d\nversion: 1\ninstalledsize: 1\n\n", i
  }
  printf "request: \ninstall: p0"
  for (i = 1; i <= n; i++) printf ", p%d", i
  printf "\n"
}' >"$tmp/pigeons.cudf"
bash bench/meta_docs.sh "$tmp/meta" >/dev/null
gnome="$tmp/meta/meta-gnome.cudf"
for doc in "$tmp"/meta/meta-*.cudf; do [ "$doc" = "$gnome" ] || rm -f "$doc"; done
two_levels='-count(removed),-sum(solution,installedsize)'

# row LABEL PATH-PREFIX ARGS...: one run of zizuza2 with ARGS in the working folder, the
# folder PATH-PREFIX (or none) first on PATH.
row() {
  local label="$1" prefix="$2"
  shift 2
  local path="$bin:$PATH"
  [ -z "$prefix" ] || path="$prefix:$path"
  local start end rc=0 wall
  start=$(date +%s.%N)
  (cd "$tmp/work" && PATH="$path" timeout "$cap" "$z2" "$@" >"$tmp/out" 2>"$tmp/err") || rc=$?
  end=$(date +%s.%N)
  wall=$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.2f", e - s }')
  [ "$rc" -eq 124 ] && wall=cap
  local lines
  lines=$(grep -E '^(s |FAIL|c interrupted|c no time)' "$tmp/out" | sort | uniq -c | awk '{ $1 = $1 "x"; print }' | paste -sd ';' -)
  printf '%-66s %7s %3s  %s\n' "$label" "$wall" "$rc" "$lines"
}

printf '%-66s %7s %3s  %s\n' run wall-s rc "status lines"
row "pigeons msu1 --timeout-exact 1" "" --timeout-exact 1 -c "$two_levels" "$tmp/pigeons.cudf"
row "pigeons msu1 --timeout-exact 1 --timeout-approx 1" "" --timeout-exact 1 --timeout-approx 1 \
  -c "$two_levels" "$tmp/pigeons.cudf"
row "pigeons msu1 -a 1, pellix2 never ends" "$tmp/endless" -a 1 -c "$two_levels" "$tmp/pigeons.cudf"
row "pigeons msu1 -a 1 --timeout-approx 2, pellix2 never ends" "$tmp/endless" -a 1 --timeout-approx 2 \
  -c "$two_levels" "$tmp/pigeons.cudf"
row "pigeons msu1 --timeout-exact 0.01 --timeout-approx 1, never ends" "$tmp/endless" --timeout-exact 0.01 \
  --timeout-approx 1 -c "$two_levels" "$tmp/pigeons.cudf"
row "pigeons sat4j --timeout-exact 2, java never ends" "$tmp/endless" -m sat4j --timeout-exact 2 \
  -c "$two_levels" "$tmp/pigeons.cudf"
for t in 1 2 5; do
  row "pigeons sat4j --timeout-exact $t" "" -m sat4j --timeout-exact "$t" -c "$two_levels" "$tmp/pigeons.cudf"
done
row "meta-gnome trendy-size msu1" "" -c trendy-size "$gnome"
row "meta-gnome trendy-size msu1 --timeout-exact 0.2" "" -c trendy-size --timeout-exact 0.2 "$gnome"
for t in 1 2 5 10; do
  row "meta-gnome trendy-size sat4j --timeout-exact $t" "" -m sat4j -c trendy-size --timeout-exact "$t" "$gnome"
done
row "meta-gnome trendy-size sat4j, no limit" "" -m sat4j -c trendy-size "$gnome"
