#!/usr/bin/env bash
# How soon call screening takes the line, in real time: `korvel --headless`
# on a modem on a pseudo-terminal (tests/e2e/pty_modem.py) that speaks
# caller ID between the first two RINGs of each call, with the caller on
# the block list on disk. For each of CALLS calls it takes the time from the
# caller ID's last byte written to the off-hook command (ATH1) come whole,
# both on the modem's monotonic clock, and whether the line was taken before
# the next RING was due (0.8 s after the caller ID). It prints the median
# and the slowest of them.
#   bench/screening_pty.sh [build/korvel] [CALLS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
korvel=$(realpath "${1:-$here/../build/korvel}")
calls=${2:-20}
work=$(mktemp -d)
modem='' program=''
trap '[ -z "$program" ] || kill "$program" 2>/dev/null; [ -z "$modem" ] || kill "$modem" 2>/dev/null; rm -rf "$work"' EXIT
export XDG_STATE_HOME="$work/state"

python3 "$here/../tests/e2e/pty_modem.py" "$work/device" "$work/heard" 3 --number 5550100 --name "WARRANTY DEPT" \
  --events "$work/events" &
modem=$!
for _ in $(seq 100); do [ -s "$work/device" ] && break; sleep 0.1; done
[ -s "$work/device" ] || { echo "screening_pty.sh: the pty modem did not start" >&2; exit 1; }
printf 'config TOLVERN.CFG\nend\nuntil +0.001\n' >"$work/config.scn"
"$(dirname "$korvel")/korvel-sim" --dir "$work" "$work/config.scn" >/dev/null
cat >"$work/korvel.conf" <<CONF
[ports]
COM1 = "$(cat "$work/device")"
[line]
ring-source = "auto"
caller-id = true
ringing-ends-after = 3
[screening]
mode = "block-listed"
CONF
printf '5550100 telemarketer\n' >"$work/blocked.txt"
(cd "$work" && exec "$korvel" --headless 2>"$work/stderr") &
program=$!

taken() { [ "$(grep -c ' taken$' "$work/events" 2>/dev/null)" -ge "$1" ]; }
for n in $(seq "$calls"); do
  # The first call begins once monitoring has set the modem up.
  [ "$n" = 1 ] || kill -USR1 "$modem"
  for _ in $(seq 200); do taken "$n" && break; sleep 0.05; done
  taken "$n" || { echo "screening_pty.sh: call $n was not taken: $(tail -5 "$work/events")" >&2; exit 1; }
  # The line goes back on hook a second later; then the next call.
  sleep 1.5
done

# Each call's delay, and whether a RING came after its caller ID and
# before its off-hook command.
awk '
  / caller-id-end$/ { t = $1; rang = 0 }
  / ring$/ && t { rang = 1 }
  / command ATH1$/ && t { printf "%.6f %d\n", $1 - t, rang; t = 0 }' "$work/events" | sort -n >"$work/delays"
awk '{ d[NR] = $1; lost += $2 }
  END {
    printf "from the caller ID'"'"'s last byte to the off-hook command, %d calls: median %.2f ms, slowest %.2f ms\n",
      NR, 1000 * d[int((NR + 1) / 2)], 1000 * d[NR]
    printf "calls that rang again before the line was taken: %d of %d\n", lost, NR
  }' "$work/delays"
