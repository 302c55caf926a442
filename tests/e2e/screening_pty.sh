#!/usr/bin/env bash
# Call screening with a real program and a modem on a pseudo-terminal that
# speaks caller ID between the first two RINGs: a caller on the block list
# on disk is hung up on, the off-hook command reaching the modem before the
# next RING was due. (A caller on no list, then blocked with Alt+B:
# screening_pty_alt_b.sh.)
set -euo pipefail
source "$(dirname "$0")/tmux_support.bash"
source "$(dirname "$0")/screening_support.bash"

start_pty_modem 3 --number 5550100 --name "$hostile" --events "$WORK/events"
screening_setup
start_monitoring

wait_for_text "$WORK/TOLVERN.LOG" '^Incoming Call .* from 5550100 .* blocked \(telemarketer\)' 30 ||
    fail "the blocked call was not logged as blocked: $(cat "$WORK/TOLVERN.LOG" 2>/dev/null)"
wait_until 5 taken_in_time 1 || fail "the line was not taken before the next RING: $(cat "$WORK/events")"
for command in ATH1 ATH0; do grep -qx "$command" "$WORK/heard" || fail "no $command: $(cat "$WORK/heard")"; done
delay=$(call_events 1 | awk '/ caller-id-end$/ { t = $1 } / command ATH1$/ { printf "%.4f", $1 - t; exit }')
echo "from the caller ID's last byte to ATH1: $delay s"

end_monitoring
echo "ok"
