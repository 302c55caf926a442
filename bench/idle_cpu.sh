#!/usr/bin/env bash
# CPU taken by korvel while it monitors an idle line in real time: the
# program runs in a tmux window on a simulated line for SECONDS seconds, and
# its user + system time is read from /proc.
#   bench/idle_cpu.sh build/korvel [SECONDS]
set -euo pipefail
korvel=$(realpath "$1")
seconds=${2:-30}
work=$(mktemp -d)
trap 'tmux -L korvel-bench kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
printf 'cadence LL 2 4\n' > "$work/idle.scn"
export XDG_STATE_HOME="$work/state"
# A first start of this build shows the introduction; the first-run test
# records the build as seen at once, so a second start goes straight on.
for run in first measured; do
  tmux -L korvel-bench kill-server 2>/dev/null || true
  tmux -L korvel-bench new-session -d -x 80 -y 25 -c "$work" \
    "XDG_STATE_HOME=$XDG_STATE_HOME KORVEL_COM1=sim:$work/idle.scn $korvel /G:M"
  sleep 2
done
pid=$(pgrep -n -f "$korvel /G:M")
ticks=$(getconf CLK_TCK)
read -r u0 s0 < <(awk '{print $14, $15}' "/proc/$pid/stat")
sleep "$seconds"
read -r u1 s1 < <(awk '{print $14, $15}' "/proc/$pid/stat")
awk -v u="$((u1 - u0))" -v s="$((s1 - s0))" -v t="$ticks" -v n="$seconds" \
  'BEGIN { printf "korvel monitoring an idle line: %.2f%% of one core (user %.2f s, system %.2f s over %d s)\n", 100 * (u + s) / t / n, u / t, s / t, n }'
