#!/usr/bin/env bash
# What the real program costs while it monitors, side by side in one run:
# korvel on an idle line, korvel on a line that rings without end (both a
# simulated line in real time, each in its own tmux window), and the
# baseline loop (bench/baseline/tick_loop.cpp), which reads the modem status
# once per clock tick and does nothing else. For each it prints the CPU time
# as a share of one core, its ratio to the baseline's, and the wake-ups a
# second (voluntary context switches), all taken from /proc over the run.
#   bench/poll_cost.sh [build/korvel] [SECONDS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
korvel=$(realpath "${1:-$here/../build/korvel}")
seconds=${2:-60}
work=$(mktemp -d)
socket="korvel-bench-$$"
tm() { tmux -L "$socket" -f /dev/null "$@"; }
trap 'tm kill-server 2>/dev/null || true; rm -rf "$work" "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$socket"' EXIT

c++ -std=c++20 -O2 -o "$work/tick_loop" "$here/baseline/tick_loop.cpp"
printf 'cadence LL 2 4\n' > "$work/idle.scn"
# One call that rings for 100 minutes: the ring indicator is timed burst
# after burst for the whole run.
printf 'cadence LL 2 4\nat +1 call LL 1000\n' > "$work/ringing.scn"
export XDG_STATE_HOME="$work/state"

# A first start of a build shows the introduction and records the build as
# seen, so the measured starts go straight into monitoring.
start() {  # name, command: one window, the command its only process
  tm new-window -d -t bench -n "$1" -c "$work" "exec $2"
}
tm new-session -d -x 80 -y 25 -s bench -n hold -c "$work" "exec sleep 1d"
start first "env XDG_STATE_HOME=$XDG_STATE_HOME KORVEL_COM1=sim:$work/idle.scn $korvel /G:M"
sleep 2
tm kill-window -t bench:first
start idle "env XDG_STATE_HOME=$XDG_STATE_HOME KORVEL_COM1=sim:$work/idle.scn $korvel /G:M"
start ringing "env XDG_STATE_HOME=$XDG_STATE_HOME KORVEL_COM1=sim:$work/ringing.scn $korvel /G:M"
start baseline "$work/tick_loop"
# Monitoring starts with a modem reset of about 4 s; the first ring comes 1 s
# after the port opens.
sleep 6

pid() { tm list-panes -t "bench:$1" -F '#{pane_pid}'; }
cpuNanos() { awk '{ print $1 }' "/proc/$1/schedstat"; }
switches() { awk '/^voluntary_ctxt_switches/ { print $2 }' "/proc/$1/status"; }

names=(idle ringing baseline)
declare -A pids cpu0 sw0 cpu1 sw1
for n in "${names[@]}"; do
  pids[$n]=$(pid "$n")
  cpu0[$n]=$(cpuNanos "${pids[$n]}")
  sw0[$n]=$(switches "${pids[$n]}")
done
sleep "$seconds"
for n in "${names[@]}"; do
  cpu1[$n]=$(cpuNanos "${pids[$n]}")
  sw1[$n]=$(switches "${pids[$n]}")
done

base=$((cpu1[baseline] - cpu0[baseline]))
echo "over $seconds s, on $(nproc) cores:"
for n in "${names[@]}"; do
  awk -v name="$n" -v cpu="$((cpu1[$n] - cpu0[$n]))" -v base="$base" -v sw="$((sw1[$n] - sw0[$n]))" -v s="$seconds" \
    'BEGIN { printf "  %-9s %6.3f%% of one core  %5.2f x the baseline  %6.1f wake-ups/s\n", name, 100 * cpu / 1e9 / s, (base > 0 ? cpu / base : 0), sw / s }'
done
