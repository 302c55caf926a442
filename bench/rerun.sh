#!/usr/bin/env bash
# Runs again every figure of docs/benchmarks.md, each by the command that
# the doc names for it, and prints each beside the figure the doc gives:
#   bench/rerun.sh [BUILD] [FIGURE...]
# BUILD is the build directory (build/ by default, configured as build.sh
# configures it); FIGURE names rows of the doc's table (`day`, `week`,
# `idle`, ...), every row by default. The figures of bench/poll_cost.sh
# take its three rounds of a minute and the introduction, about five
# minutes, and bench/screening_pty.sh its calls, about a minute; the rest
# well under one.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
doc="$here/../docs/benchmarks.md"
build=$(realpath "${1:-$here/../build}")
shift || true
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for tool in "$build/korvel" "$build/korvel-sim" "$build/korvel_bench"; do
  [ -x "$tool" ] || { echo "rerun.sh: $tool is missing: ./build.sh build first" >&2; exit 1; }
done
command -v valgrind >/dev/null || { echo "rerun.sh: valgrind is missing: ./build.sh build installs it" >&2; exit 1; }

# Every row of the doc's table: its name, in the order of the doc.
# shellcheck disable=SC2016 # the backquotes are the doc's
figures=$(sed -n 's/^| `\([a-z0-9-]*\)` |.*/\1/p' "$doc")
wanted=("$@")
[ ${#wanted[@]} -eq 0 ] && mapfile -t wanted <<<"$figures"
for f in "${wanted[@]}"; do
  grep -qx -- "$f" <<<"$figures" || { echo "rerun.sh: docs/benchmarks.md has no figure \"$f\"" >&2; exit 2; }
done
wants() { local f; for f in "$@"; do [[ " ${wanted[*]} " == *" $f "* ]] && return 0; done; return 1; }

# The doc's figure: the third column of its row.
in_doc() { awk -F'|' -v row="| \`$1\` |" 'index($0, row) == 1 { gsub(/^ +| +$/, "", $4); gsub(/\*\*/, "", $4); print $4 }' "$doc"; }

declare -A now

# ---- the simulator's wall times: korvel_bench, the median of seven --------
if wants day week week-500; then
  "$build/korvel_bench" --benchmark_filter='MonitorOneDay|WeekWithCalls' --benchmark_repetitions=7 \
    --benchmark_report_aggregates_only=true >"$work/bench.txt" 2>/dev/null
  # The median's line: the name, the wall time and its unit, the CPU time.
  median() { awk -v name="$1_median" '$1 == name { print $2 " " $3 }' "$work/bench.txt"; }
  now[day]=$(median MonitorOneDay/iterations:3)
  now[week]=$(median WeekWithCalls/0/iterations:3)
  now[week-500]=$(median WeekWithCalls/500/iterations:3)
fi

# ---- instructions of the simulated week: callgrind on korvel-sim -----------
# The week with 500 calls is bench/week_all_actions.scn with a call every 20
# minutes, as bench/week_bench.cpp adds them.
instructions() {
  (cd "$work" && valgrind --tool=callgrind --callgrind-out-file=/dev/null "$build/korvel-sim" "$1" 2>&1 >/dev/null) |
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}
billions() { awk -v n="$1" 'BEGIN { printf "%.2f × 10⁹", n / 1e9 }'; }
if wants week-instructions week-500-instructions call-instructions; then
  cp "$here/week_all_actions.scn" "$work/week500.scn"
  cadences=(LL SS SL)
  for i in $(seq 0 499); do
    echo "at $([ "$i" = 0 ] && echo +600 || echo +1200) call ${cadences[i % 3]} $((1 + i % 5))"
  done >>"$work/week500.scn"
  week=$(instructions "$here/week_all_actions.scn")
  week500=$(instructions "$work/week500.scn")
  now[week-instructions]=$(billions "$week")
  now[week-500-instructions]=$(billions "$week500")
  now[call-instructions]=$(awk -v a="$week" -v b="$week500" 'BEGIN { printf "%d", (b - a) / 500 }' |
    sed ':a; s/\B[0-9]\{3\}\>/,&/; ta')
fi

# ---- the dry run of a week: the fastest of three ----------------------------
fastest() {
  local best='' t
  for _ in 1 2 3; do
    t=$( { TIMEFORMAT=%R; time "$build/korvel-sim" --week "$@" >/dev/null; } 2>&1)
    if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; fi
  done
  echo "$best s"
}
wants dry-run && now[dry-run]=$(fastest "$here/../docs/example.cfg")
wants dry-run-weekdays && now[dry-run-weekdays]=$(fastest "$here/../tests/scenario/week/weekdays.cfg" --from 2000-01-03)

# ---- a screening check against 100,000 entries: korvel_bench, medians of three
if wants screening; then
  "$build/korvel_bench" --benchmark_filter='Screening' --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true >"$work/screening.txt" 2>/dev/null
  now[screening]=$(awk '$1 ~ /_median$/ { sub(/_median$/, "", $1); v = v (v ? ", " : "") $1 " " $2 " " $3 } END { print v }' \
    "$work/screening.txt")
fi

# ---- call screening's off-hook command on a pty: bench/screening_pty.sh -----
if wants screening-off-hook; then
  now[screening-off-hook]=$("$here/screening_pty.sh" "$build/korvel" 20 |
    sed -n 's/.*calls: median \([0-9.]*\) ms, slowest \([0-9.]*\) ms/\1 ms median, \2 ms the slowest of 20 calls/p')
fi

# ---- the real program's waits: bench/poll_cost.sh ---------------------------
if wants idle words words-cpu mqtt ncid web-idle ringing menu configure loop intro; then
  "$here/poll_cost.sh" "$build/korvel" 60 3 >"$work/poll_cost.txt"
  # A process's line of the summary over the rounds.
  over_rounds() { awk -v n="$1" 'f && $1 == n { $1 = ""; sub(/^ +/, ""); print; exit } /^over the/ { f = 1 }' "$work/poll_cost.txt"; }
  for n in idle words mqtt ncid ringing menu configure loop; do now[$n]=$(over_rounds "$n"); done
  now[web-idle]=$(over_rounds web)
  now[words-cpu]=$(awk '/^  round [0-9]+: words/ { v = v (v ? ", " : "") $4 } END { print v " us/s" }' "$work/poll_cost.txt")
  now[intro]=$(awk '$1 == "intro" && /on average/ { sub(/^ *intro +/, ""); print }' "$work/poll_cost.txt")
fi

# ---- the web page: bench/web_page.py -----------------------------------------
if wants web-first-byte web-event web-memory; then
  /usr/bin/python3 "$here/web_page.py" "$build/korvel" >"$work/web.txt"
  for f in web-first-byte web-event web-memory; do now[$f]=$(sed -n "s/^$f: //p" "$work/web.txt"); done
fi

echo "each figure of docs/benchmarks.md, beside this run's (build: $build, $(nproc) cores):"
for f in "${wanted[@]}"; do
  printf '%s\n  the doc:  %s\n  this run: %s\n' "$f" "$(in_doc "$f")" "${now[$f]:-not measured}"
done
