#!/usr/bin/env bash
# The documents of the benchmark's weighted families (bench/engines.sh, parts f to i):
#   f-SEED  the test generator, 60 names of 1 to 8 versions each, installedsize 1 to 10,000
#           (z2_gen_cudf SEED 60 10000 8);
#   g-SEED  the same with 200 names of 1 to 4 versions (z2_gen_cudf SEED 200 10000 4);
#   h-SEED  the generated document of the first family of bench/engines.sh for SEED
#           (z2_gen_cudf SEED 20+SEED%41 10000) plus a requested package with two
#           alternatives of installedsize 10^8 (bench/heavy_alternative.sh); the benchmark
#           runs SEED 66;
#   i-N     random requests (bench/random_requests.py N) over the universe of a sized real
#           document: the N-th one, counting round the sized-*.cudf.xz in name order.
# Writes OUT-DIR/FAMILY-ID.cudf for each ID and prints the paths written.
#   bench/family_docs.sh BUILD-DIR OUT-DIR FAMILY ID...   (BUILD-DIR holds bin/z2_gen_cudf)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:?usage: bench/family_docs.sh BUILD-DIR OUT-DIR FAMILY ID...}"
out="${2:?usage: bench/family_docs.sh BUILD-DIR OUT-DIR FAMILY ID...}"
family="${3:?usage: bench/family_docs.sh BUILD-DIR OUT-DIR FAMILY ID...}"
shift 3
real=../shared/bench/real
mkdir -p "$out"
sized=("$real"/sized-*.cudf.xz)
for id in "$@"; do
  doc="$out/$family-$id.cudf"
  case "$family" in
    f) "$build/bin/z2_gen_cudf" "$id" 60 10000 8 >"$doc.part" ;;
    g) "$build/bin/z2_gen_cudf" "$id" 200 10000 4 >"$doc.part" ;;
    h) "$build/bin/z2_gen_cudf" "$id" $((20 + id % 41)) 10000 | bash bench/heavy_alternative.sh >"$doc.part" ;;
    i)
      [ -f "${sized[0]}" ] || { echo "no sized document in $real" >&2; exit 1; }
      xz -dc "${sized[$(((id - 1) % ${#sized[@]}))]}" | python3 bench/random_requests.py "$id" >"$doc.part"
      ;;
    *) echo "family_docs.sh: no family $family" >&2; exit 2 ;;
  esac
  mv "$doc.part" "$doc"
  echo "$doc"
done
