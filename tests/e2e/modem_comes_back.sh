#!/usr/bin/env bash
# A modem that goes away under /G:M, on a real terminal: korvel with COM1 on
# a simulated line in real time, whose modem is pulled out 5 s after the
# port first opens (once the modem is reset) and plugged back in 2 s later. The banner shows, the port
# is looked for every two seconds, and monitoring begins again by itself,
# resetting the modem once more; Alt+Q and D then end the program.
set -euo pipefail
source "$(dirname "$0")/tmux_support.bash"

printf 'modem COM1\nat +5 unplug COM1\nat +2 plug COM1\n' >"$WORK/line.scn"
resets() { grep -c 'TX "ATZ<CR>"' "$WORK/line.log" 2>/dev/null || true; }
reset_again() { [ "$(resets)" -ge 2 ]; }

start_shell 80 25

run_korvel "KORVEL_LINE_LOG=$WORK/line.log" "KORVEL_COM1=sim:$WORK/line.scn" /G:M
wait_for 'M O N I T O R I N G' 15 || fail "/G:M did not start monitoring"
wait_for 'COM 1 not found' 20 || fail "the modem pulled out gave no banner"
wait_gone 'COM 1 not found' 20 || fail "the banner stayed after the modem was back"
wait_for 'M O N I T O R I N G' 5 || fail "monitoring did not begin again"
wait_until 10 reset_again || fail "the modem was not reset again: $(cat "$WORK/line.log" 2>/dev/null)"
grep -q ' PLUG' "$WORK/line.log" || fail "the line log has no PLUG line"
tm send-keys -t e2e M-q
wait_for 'M A I N   M E N U' 15 || fail "Alt+Q did not return to the main menu"
tm send-keys -t e2e d
wait_for '^EXIT=0' 15 || fail "Return to DOS did not end with exit code 0"
echo "ok"
