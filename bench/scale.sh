#!/usr/bin/env bash
# How the run grows with the document: generated families of growing size, under paranoid,
# every exact mode side by side with aspcud in one run.
#   chain     a dependency chain, `install` of its head: Z2_CHAIN_SIZES packages
#             (default "20000 100000"; 1000000 on request)
#   ranges    names x 5 versions with version ranges, `install` of ten names at >= 4:
#             Z2_RANGES_SIZES names (default "10000 50000"; 200000 on request)
#   cascade   the ranges family whose upgrades force long cascades: Z2_CASCADE_SIZES names
#             (default "1000 2000 5000 10000") over the seeds Z2_CASCADE_SEEDS (FIRST-LAST,
#             default 1-20); Z2_CASCADE_PERMILLE (default 330) is how often in 1000 a range
#             leaves out the installed version (higher: harder cascades; documents -pN)
#   versions  names of 10 to 30 versions, `upgrade` of twenty names past their installed
#             versions: Z2_VERSIONS_SIZES names (default "1000 5000 20000")
# bench/scale_docs.py describes them; the documents are read from Z2_SCALE_DOCS (default
# ../bench-docs/scale), and one that is missing there is written there first (into the
# temporary folder when that folder cannot be written).
# Per run: wall seconds, microseconds per package, peak KiB and KiB per package, the
# phases in seconds (read, encode, solve, print, end), the cost vector, aspcud's wall
# seconds and cost vector, our wall time as a share of aspcud's, and whether the answer
# is optimal ("yes": aspcud's cost; "better": a smaller cost that cudf-check accepts;
# "asp-cap": aspcud gave no answer to compare with; "INVALID", "no", "cap").
# The phases come from the run's log on standard error, each line stamped as it arrives
# (bench/scale_run.py): read + encode up to "# solving", solve up to "# solving time",
# print from "# sol printing" to "# sol printed", end from there to the exit. The read
# alone is the CPU time of the program's reader and model builder on the same document
# (cudf_parse --model), taken apart from the run; encode is the rest before "# solving".
# Per family and mode the targets follow: time per package at the largest size at most
# 2x that at the smallest, the solve phase per package likewise (a solve phase under
# 0.05 s counts as 0.05 s), printing and ending at most 10% of every run, memory per
# package at the largest size at most 1.25x that at the smallest, every run at most
# aspcud's wall time and at most half of it where aspcud takes over 2 s (sat4j is not held
# to these), every answer optimal (one that aspcud, capped, leaves unverified is counted
# apart); a capped run misses them all. Sizes of a family add up over its seeds.
# Knobs: Z2_FAMILIES (default "chain ranges cascade versions"), Z2_MODES (default
# "msu1 msu3 binc bincb pm2 rodozo"; sat4j may be added), Z2_CAP (our runs, default 120 s),
# Z2_ASPCUD_CAP (default 600 s), Z2_ASPCUD=0 skips aspcud, Z2_JOBS documents at once
# (default 1: timings of runs side by side disturb each other).
#   bench/scale.sh [build-dir]      (default build-bench)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-bench}"
cap="${Z2_CAP:-120}"
asp_cap="${Z2_ASPCUD_CAP:-600}"
families="${Z2_FAMILIES:-chain ranges cascade versions}"
modes="${Z2_MODES:-msu1 msu3 binc bincb pm2 rodozo}"
njobs="${Z2_JOBS:-1}"
docs="${Z2_SCALE_DOCS:-../bench-docs/scale}"
seeds="${Z2_CASCADE_SEEDS:-1-20}"
permille="${Z2_CASCADE_PERMILLE:-330}"
source bench/common.sh
bench_build Release zizuza2 z2_cost_vector cudf_parse
export CLASSPATH="${CLASSPATH:-/usr/share/java/org.sat4j.core.jar:/usr/share/java/org.sat4j.pb.jar}"
criteria="$(aspcud_criteria paranoid)"

# sizes FAMILY: the sizes of the family.
sizes() {
  case "$1" in
    chain) echo "${Z2_CHAIN_SIZES:-20000 100000}" ;;
    ranges) echo "${Z2_RANGES_SIZES:-10000 50000}" ;;
    cascade) echo "${Z2_CASCADE_SIZES:-1000 2000 5000 10000}" ;;
    versions) echo "${Z2_VERSIONS_SIZES:-1000 5000 20000}" ;;
    *) echo "unknown family $1" >&2; exit 2 ;;
  esac
}

# document FAMILY SIZE SEED: the path of the document, written first when missing.
document() {
  local name="$1-$2"
  [ "$1" != cascade ] && [ "$3" = 1 ] || name="$name-s$3"
  local extra=()
  if [ "$1" = cascade ] && [ "$permille" != 330 ]; then
    name="$name-p$permille"
    extra=("$permille")
  fi
  local path="$docs/$name.cudf"
  if [ ! -f "$path" ]; then
    if ! mkdir -p "$docs" 2>/dev/null || ! touch "$path.part" 2>/dev/null; then path="$tmp/$name.cudf"; fi
    python3 bench/scale_docs.py "$1" "$2" "$3" "${extra[@]}" >"$path.part"
    mv "$path.part" "$path"
  fi
  echo "$path"
}

# costs PROBLEM ANSWER: the cost vector of the answer, "?" when it has none.
costs() { "$build/bin/z2_cost_vector" "$1" "$2" "$criteria" 2>/dev/null || echo "?"; }

# document_rows FAMILY SIZE SEED: aspcud and every mode on one document, in the folder
# $tmp/FAMILY-SIZE-SEED. One record per mode:
#   FAMILY SIZE SEED PACKAGES MODE WALL KIB READ ENCODE SOLVE PRINT END COSTS ASP-WALL ASP-COSTS OPTIMAL
document_rows() {
  local family="$1" size="$2" seed="$3" problem packages read aw acost m run w kib s0 s1 p0 p1
  local cost opt
  local tmp="$tmp/$family-$size-$seed"
  mkdir -p "$tmp"
  problem="$(document "$family" "$size" "$seed")"
  packages="$(grep -c '^package:' "$problem")"
  read="$("$build/bin/cudf_parse" --model -c paranoid "$problem" | sed -n 's/.* \([0-9.]*\) s CPU.*/\1/p')"
  aw=- acost=-
  if [ "${Z2_ASPCUD:-1}" != 0 ]; then
    rm -f "$tmp/asp.sol"
    run="$(python3 bench/scale_run.py "$asp_cap" "$tmp/asp.out" aspcud "$problem" "$tmp/asp.sol" "$criteria")"
    if [ "$run" = cap ]; then aw=cap; else aw="${run%% *}"; [ -e "$tmp/asp.sol" ] && acost="$(costs "$problem" "$tmp/asp.sol")"; fi
  fi
  for m in $modes; do
    run="$(python3 bench/scale_run.py "$cap" "$tmp/z2.out" "$build/bin/zizuza2" -m "$m" -c paranoid "$problem")"
    if [ "$run" = cap ]; then
      echo "$family $size $seed $packages $m cap - - - - - - - $aw $acost cap"
      continue
    fi
    read -r w kib s0 s1 p0 p1 <<<"$run"
    cost="$(costs "$problem" "$tmp/z2.out")"
    if [ "$cost" = "$acost" ]; then
      opt=yes
    elif [ "$acost" = - ]; then
      opt=asp-cap
    elif lex_less "$cost" "$acost"; then
      z2_solution_document "$tmp/z2.out" "$tmp/z2.sol"
      if [ "$(cudf_verdict "$problem" "$tmp/z2.sol")" = ok ]; then opt=better; else opt=INVALID; fi
    else
      opt=no
    fi
    awk -v f="$family" -v n="$size" -v s="$seed" -v pk="$packages" -v m="$m" -v w="$w" -v kib="$kib" \
      -v r="$read" -v s0="$s0" -v s1="$s1" -v p0="$p0" -v p1="$p1" -v c="$cost" -v aw="$aw" \
      -v ac="$acost" -v opt="$opt" 'BEGIN {
        if (s0 == "-" || s1 == "-" || p0 == "-" || p1 == "-") { rd = enc = sv = pr = en = "-" }
        else {
          rd = (r + 0 < s0 + 0 ? r : s0); enc = s0 - rd; sv = s1 - s0; pr = p1 - p0; en = w - p1
          rd = sprintf("%.3f", rd); enc = sprintf("%.3f", enc); sv = sprintf("%.3f", sv)
          pr = sprintf("%.3f", pr); en = sprintf("%.3f", en)
        }
        print f, n, s, pk, m, w, kib, rd, enc, sv, pr, en, c, aw, ac, opt
      }'
  done
  rm -rf "$tmp"
}

mkdir "$tmp/records"
jobs_list=()
for f in $families; do
  for n in $(sizes "$f"); do
    if [ "$f" = cascade ]; then
      for ((s = ${seeds%-*}; s <= ${seeds#*-}; ++s)); do jobs_list+=("$f $n $s"); done
    else
      jobs_list+=("$f $n 1")
    fi
  done
done
echo "== scale: families $families; modes $modes; cap $cap s, aspcud $asp_cap s; jobs $njobs"
i=0
for j in "${jobs_list[@]}"; do
  i=$((i + 1))
  while [ "$(jobs -rp | wc -l)" -ge "$njobs" ]; do wait -n || true; done
  # A record file appears complete or not at all.
  (
    # shellcheck disable=SC2086
    document_rows $j >"$tmp/records/$i.part"
    mv "$tmp/records/$i.part" "$tmp/records/$i"
  ) &
done
wait
for ((k = 1; k <= i; ++k)); do
  if [ -f "$tmp/records/$k" ]; then cat "$tmp/records/$k"; else echo "failed ${jobs_list[$((k - 1))]}"; fi
done >"$tmp/all"

awk -v cap="$cap" -v asp_cap="$asp_cap" -v modes="$modes" '
  function share(a, b) { return (a ~ /^[0-9.]+$/ && b ~ /^[0-9.]+$/ && b + 0 > 0) ? sprintf("%.2f", a / b) : "-" }
  BEGIN {
    hfmt = "%-8s %7s %4s %7s %-6s | %8s %7s %9s %7s | %6s %7s %8s %6s %6s | %-9s | %8s %-9s | %6s %-7s\n"
    printf hfmt, "family", "size", "seed", "pkgs", "mode", "wall-s", "us/pkg", "peak-KiB", "KiB/pkg", \
      "read", "encode", "solve", "print", "end", "costs", "asp-s", "asp-costs", "t/asp", "optimal"
  }
  $1 == "failed" { print "failed: " $2 " " $3 " seed " $4; next }
  {
    f = $1; n = $2; m = $5; pk = $4; capped = ($6 == "cap")
    w = capped ? cap : $6
    printf hfmt, f, n, $3, pk, m, $6, sprintf("%.1f", w * 1e6 / pk), $7, (capped ? "-" : sprintf("%.2f", $7 / pk)), \
      $8, $9, $10, $11, $12, $13, $14, $15, share($6, $14), $16
    if (!(f in fseen)) { fseen[f] = 1; forder[++nf] = f }
    if (!((f, n) in sseen)) { sseen[f, n] = 1; nsz[f]++; sz[f, nsz[f]] = n }
    key = f SUBSEP m SUBSEP n
    tw[key] += w; tpk[key] += pk; tsv[key] += (capped || $10 == "-") ? 0 : $10; tkib[key] += (capped ? 0 : $7)
    kpk[key] += (capped ? 0 : pk)
    fm = f SUBSEP m
    runs[fm]++
    if (capped) { ncap[fm]++; bad_asp[fm]++; nonopt[fm]++; next }
    if ($11 != "-") { pe = ($11 + $12) / w; if (pe > maxpe[fm]) maxpe[fm] = pe }
    a = ($14 == "cap") ? asp_cap : $14
    if (a ~ /^[0-9.]+$/ && (w > a + 0 || (a + 0 > 2 && w > 0.5 * a))) bad_asp[fm]++
    if ($16 == "asp-cap") unverified[fm]++
    else if ($16 != "yes" && $16 != "better") nonopt[fm]++
  }
  function verdict(ok) { return ok ? "ok" : "MISSED" }
  END {
    print ""
    print "targets per family and mode (largest size against smallest):"
    n = split(modes, ml, " ")
    for (i = 1; i <= nf; ++i) {
      f = forder[i]; lo = sz[f, 1]; hi = sz[f, nsz[f]]
      for (j = 1; j <= n; ++j) {
        m = ml[j]; fm = f SUBSEP m
        if (!(fm in runs)) continue
        kl = f SUBSEP m SUBSEP lo; kh = f SUBSEP m SUBSEP hi
        line = sprintf("%-8s %-6s", f, m)
        if (ncap[fm]) line = line " | growth - MISSED (capped runs)"
        else if (nsz[f] > 1) {
          rt = (tw[kh] / tpk[kh]) / (tw[kl] / tpk[kl])
          sl = (tsv[kl] < 0.05 ? 0.05 : tsv[kl]) / tpk[kl]; sh = (tsv[kh] < 0.05 ? 0.05 : tsv[kh]) / tpk[kh]
          rs = sh / sl
          rm = (tkib[kh] / kpk[kh]) / (tkib[kl] / kpk[kl])
          line = line sprintf(" | time/pkg x%.2f %s | solve/pkg x%.2f %s | KiB/pkg x%.2f %s", rt, verdict(rt <= 2), \
            rs, verdict(rs <= 2), rm, verdict(rm <= 1.25))
        } else line = line " | one size: no growth"
        held = (m != "sat4j")
        line = line sprintf(" | print+end max %.1f%% %s", 100 * maxpe[fm], verdict(maxpe[fm] <= 0.10))
        line = line sprintf(" | vs aspcud %d/%d over %s", bad_asp[fm], runs[fm], held ? verdict(bad_asp[fm] == 0) : "(not held)")
        line = line sprintf(" | not optimal %d/%d %s (unverified: aspcud capped %d) | capped %d", nonopt[fm], runs[fm], \
          verdict(nonopt[fm] == 0), unverified[fm], ncap[fm])
        print line
      }
    }
  }' "$tmp/all"
