#!/usr/bin/env bash
# The exact modes side by side with aspcud, in one run.
# (a) generated documents (the test generator, 20 to 60 names, installedsize 1 to 10,000)
#     under every built-in criterion: per mode the runs, how many were optimal (the cost
#     vector equals aspcud's), and the slowest and total wall seconds.
# (b) the real documents under paranoid, paranoid-size, trendy-size, upgrade, embedded and
#     slowlink, every exact mode: wall seconds, peak KiB and cost vector, next to aspcud's.
# Runs are capped (Z2_CAP, default 120 s; capped runs show "cap"). Z2_DOCS sets the number
# of generated documents (default 200), Z2_MODES the modes, Z2_REAL=0 skips (b).
#   bench/engines.sh [build-dir] [document-pattern]   (defaults build-bench, all documents)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-bench}"
pattern="${2:-*}"
cap="${Z2_CAP:-120}"
docs="${Z2_DOCS:-200}"
modes="${Z2_MODES:-msu1 msu3 binc bincb rodozo}"
source bench/common.sh
bench_build Release zizuza2 z2_cost_vector z2_gen_cudf

generated_criteria="paranoid paranoid-size trendy-size upgrade embedded slowlink dist-upgrade"

# z2_costs PROBLEM CRITERION MODE: runs zizuza2; prints "wall cpu kib costs".
z2_costs() {
  local m
  m="$(measure "$tmp/z2.out" "$build/bin/zizuza2" -v -v -m "$3" -c "$2" "$1")"
  if [ "$m" = cap ]; then echo "cap - - -"; return; fi
  echo "$m $("$build/bin/z2_cost_vector" "$1" "$tmp/z2.out" "$(aspcud_criteria "$2")" 2>/dev/null || echo "?")"
}

# asp_costs PROBLEM CRITERION: runs aspcud; prints "wall cpu kib costs".
asp_costs() {
  local m
  rm -f "$tmp/asp.sol"
  m="$(measure "$tmp/asp.out" aspcud "$1" "$tmp/asp.sol" "$(aspcud_criteria "$2")")"
  touch "$tmp/asp.sol"
  if [ "$m" = cap ]; then echo "cap - - -"; return; fi
  echo "$m $("$build/bin/z2_cost_vector" "$1" "$tmp/asp.sol" "$(aspcud_criteria "$2")" 2>/dev/null || echo "?")"
}

if [ "$docs" -gt 0 ]; then
  echo "== generated documents: $docs, criteria: $generated_criteria"
  declare -A runs optimal slowest total
  for ((seed = 1; seed <= docs; ++seed)); do
    names=$((20 + seed % 41))
    "$build/bin/z2_gen_cudf" "$seed" "$names" 10000 >"$tmp/gen.cudf"
    for c in $generated_criteria; do
      read -r _ _ _ asp_cost <<<"$(asp_costs "$tmp/gen.cudf" "$c")"
      for m in $modes; do
        read -r w _ _ cost <<<"$(z2_costs "$tmp/gen.cudf" "$c" "$m")"
        runs[$m]=$((${runs[$m]:-0} + 1))
        if [ "$w" = cap ]; then
          echo "capped: seed $seed names $names $c $m"
          w="$cap"
        elif [ "$cost" = "$asp_cost" ]; then
          optimal[$m]=$((${optimal[$m]:-0} + 1))
        else
          echo "differs: seed $seed names $names $c $m ours $cost aspcud $asp_cost"
        fi
        slowest[$m]="$(awk -v a="${slowest[$m]:-0}" -v b="$w" 'BEGIN { print (b > a ? b : a) }')"
        total[$m]="$(awk -v a="${total[$m]:-0}" -v b="$w" 'BEGIN { print a + b }')"
      done
    done
  done
  printf '%-8s %6s %8s %9s %9s\n' mode runs optimal slowest-s total-s
  for m in $modes; do
    printf '%-8s %6s %8s %9s %9s\n' "$m" "${runs[$m]:-0}" "${optimal[$m]:-0}" "${slowest[$m]:-0}" "${total[$m]:-0}"
  done
fi

[ "${Z2_REAL:-1}" = 0 ] && exit 0
echo "== real documents"
# real_rows NAME PROBLEM: aspcud once per criterion, then every mode.
real_rows() {
  local name="$1" problem="$2"
  for c in paranoid paranoid-size trendy-size upgrade embedded slowlink; do
    read -r aw _ am acost <<<"$(asp_costs "$problem" "$c")"
    for m in $modes; do
      read -r w _ kib cost <<<"$(z2_costs "$problem" "$c" "$m")"
      printf '%-24s %-14s %-7s | %-8s %-9s %-30s | %-8s %-9s %-30s\n' \
        "$name" "$c" "$m" "$w" "$kib" "$cost" "$aw" "$am" "$acost"
    done
  done
}
printf '%-24s %-14s %-7s | %-8s %-9s %-30s | %-8s %-9s %-30s\n' \
  document criterion mode z2-wall z2-KiB z2-costs asp-wall asp-KiB asp-costs
each_document "$pattern" real_rows
