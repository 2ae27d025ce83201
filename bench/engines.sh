#!/usr/bin/env bash
# The exact modes side by side with aspcud, in one run.
# (a) generated documents (the test generator, 20 to 60 names, installedsize 1 to 10,000)
#     under every built-in criterion: per mode the runs, how many were optimal, how many
#     were capped, the differences from aspcud by kind, and the slowest and total wall
#     seconds. The documents run in parallel (Z2_JOBS jobs, default half the cores); one
#     job takes one document, aspcud and every mode, in its own temporary folder.
#     A run whose cost vector differs from aspcud's is classified with cudf-check:
#       ours-invalid     cudf-check rejects our answer (a fault of ours);
#       aspcud-invalid   cudf-check rejects aspcud's answer and accepts ours;
#       aspcud-costlier  both accepted, ours lexicographically smaller;
#       ours-costlier    both accepted, ours lexicographically larger (a fault of ours);
#       aspcud-capped    aspcud hit the cap.
#     A run counts as optimal when its cost vector equals aspcud's, or when it is
#     aspcud-invalid or aspcud-costlier and every mode of Z2_MODES (none capped) reached
#     the same cost vector: our answer is then valid and confirmed by every other exact mode.
#     Per-row lines ("capped:", "differs:") follow in the order of the seeds.
# (e) every function (count, sum, unsat_recommends, notuptodate, aligned) over every package
#     set, either sign, one criterion per run, on Z2_SET_DOCS generated documents (default
#     20, seeds 1 to Z2_SET_DOCS; 0 skips them), summed up as in (a), then per criterion the
#     total wall seconds of each mode next to those of count over the same set and sign.
#     Z2_SET_CRITERIA limits the criteria (default all 60).
# (b) the real documents under paranoid, paranoid-size, trendy-size, upgrade, embedded and
#     slowlink, every exact mode: wall seconds, peak KiB and cost vector, next to aspcud's.
# (c) a dependency chain of Z2_CHAIN packages (default 20000; 0 skips it), each depending on
#     the next and the first requested, under paranoid: every mode and aspcud.
# (d) requests that install large meta-packages (a full desktop, a full TeX installation,
#     an office suite, all at once) over the sized archive, written by bench/meta_docs.sh
#     at benchmark time, under paranoid-size, trendy-size, embedded and slowlink; the rows
#     as in (b). Z2_META=0 skips them.
# The rows of (b) and (d) end with our wall time and peak memory as shares of aspcud's.
# (f) to (i) weighted families, written by bench/family_docs.sh, under paranoid-size,
#     trendy-size, embedded and slowlink (Z2_FAMILY_CRITERIA), every mode next to msu1 and
#     aspcud: (f) generated documents of 60 names x 1-8 versions, (g) of 200 names x 1-4
#     versions (Z2_F, Z2_G seeds, default 100 each), (h) a generated document of (a) plus a
#     requested choice of two packages of installedsize 10^8 (Z2_H, default seed 66), (i)
#     random install, remove and upgrade requests over the sized real documents (Z2_I,
#     default 30). Per family and mode: runs, optimal, rejected by cudf-check, capped, the
#     median and worst wall time over msu1's and over aspcud's and peak memory over
#     aspcud's; then a line per run of msu3, binc and bincb (Z2_TARGET_MODES) that misses
#     the target (optimal, wall at most max(1 s, 3x msu1's) and 0.5x aspcud's where aspcud
#     takes over 1 s, peak memory at most aspcud's). Z2_RECORDS=DIR keeps the records.
# Runs are capped (Z2_CAP, default 120 s; capped runs show "cap"). Z2_DOCS sets the number
# of generated documents (default 200, seeds 1 to Z2_DOCS), Z2_SEEDS=FIRST-LAST a range of
# seeds instead, Z2_MODES the modes, Z2_REAL=0 skips (b). Z2_KEEP=DIR keeps both answers of
# every differing run there (SEED-CRITERION-MODE.ours / .aspcud, with SEED.cudf).
#   bench/engines.sh [build-dir] [document-pattern]   (defaults build-bench, all documents)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-bench}"
pattern="${2:-*}"
cap="${Z2_CAP:-120}"
docs="${Z2_DOCS:-200}"
Z2_SEEDS="${Z2_SEEDS:-1-$docs}"
njobs="${Z2_JOBS:-$(($(nproc) / 2))}"
[ "$njobs" -ge 1 ] || njobs=1
modes="${Z2_MODES:-msu1 msu3 binc bincb rodozo}"
source bench/common.sh
bench_build Release zizuza2 z2_cost_vector z2_gen_cudf

generated_criteria="paranoid paranoid-size trendy-size upgrade embedded slowlink dist-upgrade"
set_criteria=""
for sign in - +; do
  for f in "count(%)" "sum(%,installedsize)" "unsat_recommends(%)" "notuptodate(%)" "aligned(%,source,sourceversion)"; do
    for set in solution changed new removed up down; do set_criteria+="$sign${f/\%/$set} "; done
  done
done
set_criteria="${Z2_SET_CRITERIA:-$set_criteria}"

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
  # No file at all is no answer; an empty one installs nothing.
  [ -e "$tmp/asp.sol" ] || echo FAIL >"$tmp/asp.sol"
  if [ "$m" = cap ]; then echo "cap - - -"; return; fi
  echo "$m $("$build/bin/z2_cost_vector" "$1" "$tmp/asp.sol" "$(aspcud_criteria "$2")" 2>/dev/null || echo "?")"
}

# generated_rows SEED: one generated document, aspcud and every mode under every criterion
# of $criteria, in the folder $tmp/SEED. Prints one record per run:
#   SEED NAMES CRITERION MODE WALL COSTS ASPCUD-COSTS KIND OPTIMAL
# KIND is "equal", "capped" or one of the kinds of difference; OPTIMAL is 1 or 0.
generated_rows() {
  local seed="$1" names c m w cost asp_w asp_cost asp_verdict verdict kind agreed first optimal
  local -A run_w run_cost run_kind
  local tmp="$tmp/$seed"
  mkdir "$tmp"
  names=$((20 + seed % 41))
  "$build/bin/z2_gen_cudf" "$seed" "$names" 10000 >"$tmp/gen.cudf"
  for c in $criteria; do
    read -r asp_w _ _ asp_cost <<<"$(asp_costs "$tmp/gen.cudf" "$c")"
    asp_verdict=""
    for m in $modes; do
      read -r w _ _ cost <<<"$(z2_costs "$tmp/gen.cudf" "$c" "$m")"
      if [ "$w" = cap ]; then
        kind=capped
      elif [ "$cost" = "$asp_cost" ]; then
        kind=equal
      elif [ "$asp_w" = cap ]; then
        kind=aspcud-capped
      else
        z2_solution_document "$tmp/z2.out" "$tmp/z2.sol"
        verdict="$(cudf_verdict "$tmp/gen.cudf" "$tmp/z2.sol")"
        [ -n "$asp_verdict" ] || asp_verdict="$(cudf_verdict "$tmp/gen.cudf" "$tmp/asp.sol")"
        if [ "$verdict" != ok ]; then
          kind=ours-invalid
        elif [ "$asp_verdict" != ok ]; then
          kind=aspcud-invalid
        elif lex_less "$cost" "$asp_cost"; then
          kind=aspcud-costlier
        else
          kind=ours-costlier
        fi
        if [ -n "${Z2_KEEP:-}" ]; then
          cp "$tmp/gen.cudf" "$Z2_KEEP/$seed.cudf"
          cp "$tmp/z2.out" "$Z2_KEEP/$seed-$c-$m.ours"
          cp "$tmp/asp.sol" "$Z2_KEEP/$seed-$c-$m.aspcud"
        fi
      fi
      run_w[$m]="$w" run_cost[$m]="$cost" run_kind[$m]="$kind"
    done
    # Whether every mode reached one cost vector, none capped.
    agreed=1 first=""
    for m in $modes; do
      [ -n "$first" ] || first="${run_cost[$m]}"
      if [ "${run_kind[$m]}" = capped ] || [ "${run_cost[$m]}" != "$first" ]; then agreed=0; fi
    done
    for m in $modes; do
      case "${run_kind[$m]}" in
        equal) optimal=1 ;;
        aspcud-invalid | aspcud-costlier) optimal="$agreed" ;;
        *) optimal=0 ;;
      esac
      echo "$seed $names $c $m ${run_w[$m]} ${run_cost[$m]} ${asp_cost:--} ${run_kind[$m]} $optimal"
    done
  done
  rm -rf "$tmp"
}

# generated_block SEEDS CRITERIA: the records of (a) for the seeds FIRST-LAST under the
# criteria, their summary, and the records themselves in $tmp/records.
generated_block() {
  local first_seed="${1%-*}" last_seed="${1#*-}" criteria="$2" seed
  rm -rf "$tmp/records"
  mkdir "$tmp/records"
  [ -z "${Z2_KEEP:-}" ] || mkdir -p "$Z2_KEEP"
  for ((seed = first_seed; seed <= last_seed; ++seed)); do
    while [ "$(jobs -rp | wc -l)" -ge "$njobs" ]; do wait -n || true; done
    # A record file appears complete or not at all.
    (
      generated_rows "$seed" >"$tmp/records/$seed.part"
      mv "$tmp/records/$seed.part" "$tmp/records/$seed"
    ) &
  done
  wait
  for ((seed = first_seed; seed <= last_seed; ++seed)); do
    if [ -f "$tmp/records/$seed" ]; then cat "$tmp/records/$seed"; else echo "failed $seed"; fi
  done >"$tmp/records/all"
  awk -v modes="$modes" -v cap="$cap" '
    $1 == "failed" { print "failed: seed " $2; next }
    {
      m = $4; w = ($8 == "capped" ? cap : $5)
      runs[m]++; optimal[m] += $9; kinds[m, $8]++
      if (w + 0 > slowest[m] + 0) { slowest[m] = w; slowest_run[m] = "seed " $1 " " $3 }
      total[m] += w
      if ($8 == "capped") print "capped: seed " $1 " names " $2 " " $3 " " m
      else if ($8 != "equal")
        print "differs: seed " $1 " names " $2 " " $3 " " m " ours " $6 " aspcud " $7 " " $8 (($9 == 1) ? " (optimal)" : "")
    }
    END {
      fmt = "%-8s %6s %8s %7s %14s %15s %12s %13s %13s %9s %9s\n"; nfmt = "%-8s %6d %8d %7d %14d %15d %12d %13d %13d %9.2f %9.2f\n"
      printf fmt, "mode", "runs", "optimal", "capped", "aspcud-invalid", "aspcud-costlier", "ours-invalid", "ours-costlier", "aspcud-capped", "slowest-s", "total-s"
      n = split(modes, list, " ")
      for (i = 1; i <= n; ++i) {
        m = list[i]
        printf nfmt, m, runs[m] + 0, optimal[m] + 0, kinds[m, "capped"] + 0, kinds[m, "aspcud-invalid"] + 0, \
          kinds[m, "aspcud-costlier"] + 0, kinds[m, "ours-invalid"] + 0, kinds[m, "ours-costlier"] + 0, \
          kinds[m, "aspcud-capped"] + 0, slowest[m] + 0, total[m] + 0
      }
      for (i = 1; i <= n; ++i) if (list[i] in slowest_run) print "slowest " list[i] ": " slowest_run[list[i]]
    }' "$tmp/records/all"
}

if [ "$docs" -gt 0 ]; then
  echo "== generated documents: seeds ${Z2_SEEDS%-*} to ${Z2_SEEDS#*-}, criteria: $generated_criteria, jobs $njobs"
  generated_block "$Z2_SEEDS" "$generated_criteria"
fi

set_docs="${Z2_SET_DOCS:-20}"
if [ "$set_docs" -gt 0 ]; then
  echo "== generated documents: seeds 1 to $set_docs, every function over every set, jobs $njobs"
  generated_block "1-$set_docs" "$set_criteria"
  # Per criterion and mode: total wall seconds, and their share of count over the same set
  # and sign (capped runs count the cap).
  awk -v modes="$modes" -v cap="$cap" '
    $1 == "failed" { next }
    { w = ($8 == "capped" ? cap : $5); total[$3, $4] += w; if (!($3 in seen)) { seen[$3] = 1; order[++k] = $3 } }
    END {
      n = split(modes, list, " ")
      printf "%-42s", "criterion"
      for (i = 1; i <= n; ++i) printf " %9s %6s", list[i] "-s", "/count"
      printf "\n"
      for (j = 1; j <= k; ++j) {
        c = order[j]; base = c
        sub(/^[-+][a-z_]*\(/, substr(c, 1, 1) "count(", base); sub(/,.*\)$/, ")", base)
        printf "%-42s", c
        for (i = 1; i <= n; ++i) {
          m = list[i]; b = total[base, m]
          printf " %9.2f %6s", total[c, m], (b > 0 ? sprintf("%.2f", total[c, m] / b) : "-")
        }
        printf "\n"
      }
    }' "$tmp/records/all"
fi

if [ "${Z2_CHAIN:-20000}" -gt 0 ]; then
  # A chain of packages, each depending on the next, the first requested: every mode,
  # under paranoid, with aspcud beside it.
  n="${Z2_CHAIN:-20000}"
  echo "== dependency chain of $n packages, paranoid"
  awk -v n="$n" 'BEGIN {
    for (i = 1; i <= n; ++i) {
      printf "package: p%d\nversion: 1\n", i
      if (i < n) printf "depends: p%d\n", i + 1
      printf "\n"
    }
    printf "request: \ninstall: p1\n"
  }' >"$tmp/chain.cudf"
  export CLASSPATH="${CLASSPATH:-/usr/share/java/org.sat4j.core.jar:/usr/share/java/org.sat4j.pb.jar}"
  read -r aw _ am acost <<<"$(asp_costs "$tmp/chain.cudf" paranoid)"
  printf '%-8s %-8s %-9s %-10s\n' mode wall-s peak-KiB costs
  printf '%-8s %-8s %-9s %-10s\n' aspcud "$aw" "$am" "$acost"
  for m in msu1 msu3 pm2 pm2l binc bincb rodozo sat4j; do
    read -r w _ kib cost <<<"$(z2_costs "$tmp/chain.cudf" paranoid "$m")"
    printf '%-8s %-8s %-9s %-10s\n' "$m" "$w" "$kib" "$cost"
  done
fi

# share OURS ASPCUD: OURS / ASPCUD with two decimals, "-" when either is not a number.
share() {
  awk -v a="$1" -v b="$2" 'BEGIN {
    if (a !~ /^[0-9.]+$/ || b !~ /^[0-9.]+$/ || b + 0 == 0) print "-"; else printf "%.2f\n", a / b
  }'
}

# real_rows NAME PROBLEM: aspcud once per criterion of $real_criteria, then every mode.
real_rows() {
  local name="$1" problem="$2"
  for c in $real_criteria; do
    read -r aw _ am acost <<<"$(asp_costs "$problem" "$c")"
    for m in $modes; do
      read -r w _ kib cost <<<"$(z2_costs "$problem" "$c" "$m")"
      printf '%-24s %-14s %-7s | %-8s %-9s %-30s | %-8s %-9s %-30s | %-5s %-5s\n' \
        "$name" "$c" "$m" "$w" "$kib" "$cost" "$aw" "$am" "$acost" "$(share "$w" "$aw")" \
        "$(share "$kib" "$am")"
    done
  done
}
real_header() {
  printf '%-24s %-14s %-7s | %-8s %-9s %-30s | %-8s %-9s %-30s | %-5s %-5s\n' \
    document criterion mode z2-wall z2-KiB z2-costs asp-wall asp-KiB asp-costs t/asp m/asp
}

if [ "${Z2_REAL:-1}" != 0 ]; then
  echo "== real documents"
  real_criteria="paranoid paranoid-size trendy-size upgrade embedded slowlink"
  real_header
  each_document "$pattern" real_rows
fi

if [ "${Z2_META:-1}" != 0 ]; then
  echo "== meta-package requests"
  real_criteria="paranoid-size trendy-size embedded slowlink"
  real_header
  bash bench/meta_docs.sh "$tmp/meta" >"$tmp/meta.list"
  while read -r doc; do
    real_rows "$(basename "$doc" .cudf)" "$doc"
    rm -f "$doc"
  done <"$tmp/meta.list"
fi

# family_ids SPEC KIND: the ids of a family's knob: "FIRST-LAST" a range, otherwise for
# KIND "count" N the ids 1 to N, for KIND "list" the ids listed.
family_ids() {
  case "$1" in
    *-*) seq "${1%-*}" "${1#*-}" ;;
    *) if [ "$2" = count ]; then seq 1 "$1"; else tr ' ' '\n' <<<"$1"; fi ;;
  esac
}

# family_rows FAMILY ID: writes the document (bench/family_docs.sh) into the folder
# $tmp/FAMILY-ID, runs aspcud and every mode of $family_modes under every criterion of
# $family_criteria. Prints one record per run:
#   FAMILY ID CRITERION MODE WALL KIB COSTS VERDICT
# MODE "aspcud" is aspcud's run. WALL is "cap" for a capped run. VERDICT is cudf-check's on
# the answer ("ok" or "REJECTED"), "-" when not checked: every answer of ours is checked on
# the small documents (under 4 MB), on the others one whose costs differ from aspcud's;
# aspcud's answer where its costs differ from msu1's.
family_rows() {
  local family="$1" id="$2" doc c m w kib cost asp_cost verdict
  local tmp="$tmp/$family-$id"
  mkdir "$tmp"
  doc="$(bash bench/family_docs.sh "$build" "$tmp" "$family" "$id")"
  local small=0
  [ "$(stat -c %s "$doc")" -ge 4000000 ] || small=1
  local asp_w asp_kib asp_verdict msu1_cost
  for c in $family_criteria; do
    read -r asp_w _ asp_kib asp_cost <<<"$(asp_costs "$doc" "$c")"
    msu1_cost=""
    for m in $family_modes; do
      read -r w _ kib cost <<<"$(z2_costs "$doc" "$c" "$m")"
      [ "$m" != msu1 ] || msu1_cost="$cost"
      verdict=-
      if [ "$w" != cap ] && [ "$cost" != FAIL ] && { [ "$small" = 1 ] || [ "$cost" != "$asp_cost" ]; }; then
        z2_solution_document "$tmp/z2.out" "$tmp/z2.sol"
        verdict="$(cudf_verdict "$doc" "$tmp/z2.sol")"
      fi
      echo "$family $id $c $m $w $kib $cost $verdict"
    done
    # aspcud's answer is checked where its costs differ from msu1's.
    asp_verdict=-
    if [ "$asp_w" != cap ] && [ "$asp_cost" != FAIL ] && [ "$asp_cost" != "$msu1_cost" ]; then
      asp_verdict="$(cudf_verdict "$doc" "$tmp/asp.sol")"
    fi
    echo "$family $id $c aspcud $asp_w $asp_kib $asp_cost $asp_verdict"
  done
  rm -rf "$tmp"
}

# family_block FAMILY IDS...: the records of the family's documents in $tmp/FAMILY.records
# (one job per document, Z2_JOBS at a time), then per mode the summary and the rows that
# miss the target.
family_block() {
  local family="$1" id
  shift
  rm -rf "$tmp/records"
  mkdir "$tmp/records"
  for id in "$@"; do
    while [ "$(jobs -rp | wc -l)" -ge "$njobs" ]; do wait -n || true; done
    (
      family_rows "$family" "$id" >"$tmp/records/$id.part"
      mv "$tmp/records/$id.part" "$tmp/records/$id"
    ) &
  done
  wait
  for id in "$@"; do
    if [ -f "$tmp/records/$id" ]; then cat "$tmp/records/$id"; else echo "failed $family $id"; fi
  done >"$tmp/$family.records"
  [ -z "${Z2_RECORDS:-}" ] || { mkdir -p "$Z2_RECORDS"; cp "$tmp/$family.records" "$Z2_RECORDS/"; }
  family_summary "$tmp/$family.records"
}

# family_summary RECORDS: per mode the runs, how many were optimal (costs equal to the
# reference: the least costs of any answer of the row, aspcud's or a mode's, that cudf-check
# does not reject; that is msu1's and aspcud's where they agree and are least; a
# "msu1-aspcud:" line shows a row where they differ, a "reference:" line one where neither
# has the least), rejected by cudf-check,
# capped; the median and worst of the wall time over msu1's and over aspcud's (a capped run
# counts the cap; times under 0.01 s count as 0.01 s) and of the peak memory over aspcud's,
# and the total wall seconds. Then "misses:" for every run of $target_modes that misses the
# target: optimal, not rejected, wall at most max(1 s, 3x msu1's), at most 0.5x aspcud's
# where aspcud takes over 1 s, peak memory at most aspcud's; the columns count the runs that
# miss it, those capped or over a time bound, and those over aspcud's memory.
family_summary() {
  awk -v modes="aspcud $family_modes" -v targets="$target_modes" -v cap="$cap" '
    function num(w) { return (w == "cap") ? cap : (w + 0 < 0.01 ? 0.01 : w + 0) }
    function median(key, n,   i, j, t, a) {
      for (i = 1; i <= n; ++i) a[i] = vals[key, i]
      for (i = 2; i <= n; ++i) for (j = i; j > 1 && a[j - 1] > a[j]; --j) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
      return n == 0 ? 0 : (n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2)
    }
    # Whether cost vector a is lexicographically smaller than b; FAIL is the largest.
    function lex_less(a, b,   x, y, i, n) {
      if (a == "FAIL" || b == "FAIL") return a != "FAIL" && b == "FAIL"
      n = split(a, x, ","); split(b, y, ",")
      for (i = 1; i <= n; ++i) if (x[i] + 0 != y[i] + 0) return x[i] + 0 < y[i] + 0
      return 0
    }
    function add(key, v) { vals[key, ++count[key]] = v; if (!(key in worst) || v > worst[key]) worst[key] = v }
    $1 == "failed" { print "failed: " $2 "-" $3; next }
    {
      row = $1 "-" $2 " " $3
      if (!(row in seen)) { seen[row] = 1; rows[++nrows] = row }
      w[row, $4] = $5; kib[row, $4] = $6; cost[row, $4] = $7; verdict[row, $4] = $8
    }
    END {
      n = split(modes, list, " "); nt = split(targets, tl, " ")
      for (i = 1; i <= nt; ++i) is_target[tl[i]] = 1
      for (r = 1; r <= nrows; ++r) {
        row = rows[r]; aw = w[row, "aspcud"]; mw = w[row, "msu1"]
        ac = cost[row, "aspcud"]; mc = cost[row, "msu1"]
        if (aw == "cap") asp_capped++
        # The reference: the least costs of an answer not rejected, of aspcud or a mode.
        ref = ""
        for (i = 1; i <= n; ++i) {
          m = list[i]; c = cost[row, m]
          if (!((row, m) in w) || w[row, m] == "cap" || c == "?" || c == "-" || verdict[row, m] == "REJECTED") continue
          if (ref == "" || lex_less(c, ref)) ref = c
        }
        if (ref == "") ref = "none"
        if (aw != "cap" && mw != "cap" && mc != ac) {
          if (verdict[row, "aspcud"] == "REJECTED") kind = "aspcud-invalid"
          else if (verdict[row, "msu1"] == "REJECTED") kind = "msu1-invalid"
          else if (ac == "FAIL" || mc == "FAIL") kind = (ac == "FAIL") ? "aspcud-fail" : "msu1-fail"
          else if (lex_less(mc, ac)) kind = "aspcud-costlier"
          else kind = "msu1-costlier"
          disagree++; print "msu1-aspcud: " row " msu1 " mc " aspcud " ac " " kind
        }
        if (ref != mc && ref != ac) print "reference: " row " " ref " found by neither msu1 (" mc ") nor aspcud (" ac ")"
        for (i = 1; i <= n; ++i) {
          m = list[i]
          if (!((row, m) in w)) continue
          runs[m]++; total[m] += num(w[row, m])
          if (w[row, m] == "cap") capped[m]++
          if (verdict[row, m] == "REJECTED") invalid[m]++
          opt = (w[row, m] != "cap" && cost[row, m] == ref)
          optimal[m] += opt
          if (m == "aspcud") continue
          if (mw != "cap") add(m SUBSEP "msu1", num(w[row, m]) / num(mw))
          if (aw != "cap") add(m SUBSEP "asp", num(w[row, m]) / num(aw))
          if (aw != "cap" && w[row, m] != "cap" && kib[row, "aspcud"] + 0 > 0) add(m SUBSEP "mem", kib[row, m] / kib[row, "aspcud"])
          if (!(m in is_target)) continue
          why = ""
          if (w[row, m] == "cap") why = why " capped"
          else if (!opt) why = why " cost"
          if (verdict[row, m] == "REJECTED") why = why " invalid"
          limit = 3 * num(mw); if (limit < 1) limit = 1
          if (mw == "cap" || num(w[row, m]) > limit) why = why " time-msu1"
          if ((aw == "cap" || num(aw) > 1) && num(w[row, m]) > 0.5 * num(aw)) why = why " time-aspcud"
          if (w[row, m] != "cap" && aw != "cap" && kib[row, m] + 0 > kib[row, "aspcud"] + 0) why = why " memory"
          if (why != "") {
            missed[m]++
            if (why ~ /capped|time/) missed_time[m]++
            if (why ~ /memory/) missed_memory[m]++
            misses[++nmiss] = sprintf("misses: %s %s wall %s msu1 %s aspcud %s KiB %s aspcud-KiB %s costs %s ref %s:%s", \
              row, m, w[row, m], mw, aw, kib[row, m], kib[row, "aspcud"], cost[row, m], ref, why)
          }
        }
      }
      fmt = "%-7s %5s %7s %7s %6s %6s %6s %6s %8s %8s %8s %8s %7s %7s %9s\n"
      printf fmt, "mode", "runs", "optimal", "invalid", "capped", "missed", "miss-t", "miss-m", "t/m1-med", "t/m1-max", "t/as-med", "t/as-max", \
        "m/as-med", "m/as-max", "total-s"
      for (i = 1; i <= n; ++i) {
        m = list[i]
        if (m == "aspcud") {
          printf fmt, m, runs[m] + 0, optimal[m] + 0, "-", capped[m] + 0, "-", "-", "-", "-", "-", "-", "-", "-", "-", sprintf("%.2f", total[m])
          continue
        }
        printf fmt, m, runs[m] + 0, optimal[m] + 0, invalid[m] + 0, capped[m] + 0, (m in is_target) ? missed[m] + 0 : "-", \
          (m in is_target) ? missed_time[m] + 0 : "-", (m in is_target) ? missed_memory[m] + 0 : "-", \
          sprintf("%.2f", median(m SUBSEP "msu1", count[m SUBSEP "msu1"])), sprintf("%.2f", worst[m SUBSEP "msu1"]), \
          sprintf("%.2f", median(m SUBSEP "asp", count[m SUBSEP "asp"])), sprintf("%.2f", worst[m SUBSEP "asp"]), \
          sprintf("%.2f", median(m SUBSEP "mem", count[m SUBSEP "mem"])), sprintf("%.2f", worst[m SUBSEP "mem"]), \
          sprintf("%.2f", total[m])
      }
      printf "aspcud capped on %d of %d rows, costs of msu1 and aspcud differ on %d\n", asp_capped, nrows, disagree
      for (i = 1; i <= nmiss; ++i) print misses[i]
    }' "$1"
}

# (f) to (i): the weighted families, under $family_criteria, every mode next to msu1 and
# aspcud in one run. Z2_F and Z2_G set the seeds of (f) and (g) (default 100: seeds 1 to
# 100; FIRST-LAST a range; 0 skips), Z2_H those of (h) (a list, default 66; 0 skips), Z2_I the
# number of documents of (i) (default 30, or FIRST-LAST; 0 skips).
family_criteria="${Z2_FAMILY_CRITERIA:-paranoid-size trendy-size embedded slowlink}"
family_modes="$modes"
case " $family_modes " in *" msu1 "*) ;; *) family_modes="msu1 $family_modes" ;; esac
target_modes="${Z2_TARGET_MODES:-msu3 binc bincb}"
family_titles=(
  "f|${Z2_F:-100}|count|generated documents, 60 names x 1-8 versions"
  "g|${Z2_G:-100}|count|generated documents, 200 names x 1-4 versions"
  "h|${Z2_H:-66}|list|generated documents plus a requested choice of two packages of installedsize 10^8"
  "i|${Z2_I:-30}|count|random requests over the sized real documents"
)
for entry in "${family_titles[@]}"; do
  IFS='|' read -r family spec kind title <<<"$entry"
  [ "$spec" != 0 ] || continue
  mapfile -t ids < <(family_ids "$spec" "$kind")
  echo "== ($family) $title: ${#ids[@]} documents ($spec), criteria: $family_criteria, jobs $njobs, cap $cap s"
  family_block "$family" "${ids[@]}"
done
