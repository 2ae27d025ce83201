# Sourced by the benchmark scripts, from the repository root: the real documents, a
# temporary folder removed at exit, the build of the programs a script runs, the loop over
# the documents, aspcud's text of the built-in criteria lists, and the timed, capped run.
real=../shared/bench/real

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# bench_build BUILD-TYPE TARGET...: configures and builds $build quietly.
bench_build() {
  local type="$1"
  shift
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE="$type" >/dev/null
  cmake --build "$build" -j4 --target "$@" >/dev/null
}

# each_document PATTERN FUNCTION: unpacks every real document matching PATTERN into $tmp
# and calls FUNCTION NAME PATH (NAME without ".cudf.xz"), removing the file afterwards.
each_document() {
  local doc name
  for doc in "$real"/$1.cudf.xz; do
    name="$(basename "$doc" .cudf.xz)"
    xz -dc "$doc" >"$tmp/$name.cudf"
    "$2" "$name" "$tmp/$name.cudf"
    rm -f "$tmp/$name.cudf"
  done
}

# aspcud's syntax of the built-in lists, which aspcud and the cost tool read.
aspcud_criteria() {
  case "$1" in
    paranoid) echo "-count(removed),-count(changed)" ;;
    paranoid-size) echo "-count(removed),-sum(solution,installedsize),-count(changed)" ;;
    trendy-size) echo "-count(removed),-sum(solution,installedsize),-notuptodate(solution),-unsat_recommends(solution),-count(new)" ;;
    upgrade) echo "-count(down),-notuptodate(solution),-aligned(solution,source,sourceversion),-unsat_recommends(solution),-count(new)" ;;
    embedded) echo "-sum(solution,installedsize),-count(removed)" ;;
    slowlink) echo "-sum(changed,installedsize),-count(removed),-notuptodate(solution),-count(changed)" ;;
    dist-upgrade) echo "-notuptodate(solution),-aligned(solution,source,sourceversion),-unsat_recommends(solution),-count(new)" ;;
    *) echo "$1" ;;
  esac
}

# measure LOGFILE CMD...: runs CMD under the cap $cap; prints "wall cpu peak_kib" or "cap".
measure() {
  local log="$1"
  shift
  local rc=0
  /usr/bin/time -f "%e %U %S %M" -o "$tmp/time" timeout "$cap" "$@" >"$log" 2>"$log.err" || rc=$?
  if [ "$rc" -eq 124 ]; then
    echo "cap"
  else
    awk '{ printf "%.2f %.2f %d\n", $1, $2 + $3, $4 }' "$tmp/time" | tail -1
  fi
}

# z2_solution_document OUTPUT SOLUTION: zizuza2's output as a CUDF solution document for
# cudf-check, without its comment, status and cost lines ("#", "c ", "s ", "o ").
z2_solution_document() {
  grep -E -v '^(#|c( |$)|s |o )' "$1" >"$2" || true
}

# cudf_verdict PROBLEM SOLUTION-DOCUMENT: "ok" when cudf-check accepts it, else "REJECTED".
cudf_verdict() {
  # The exit code also reflects the original installation: only the verdict counts.
  cudf-check -cudf "$1" -sol "$2" >"$tmp/check.log" 2>&1 || true
  if grep -q 'is_solution: true' "$tmp/check.log"; then echo "ok"; else echo "REJECTED"; fi
}

# lex_less A B: whether cost vector A (comma-separated integers) is lexicographically
# smaller than B.
lex_less() {
  awk -v a="$1" -v b="$2" 'BEGIN {
    n = split(a, x, ","); split(b, y, ",")
    for (i = 1; i <= n; ++i) if (x[i] + 0 != y[i] + 0) exit !(x[i] + 0 < y[i] + 0)
    exit 1
  }'
}
