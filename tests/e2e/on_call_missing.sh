#!/usr/bin/env bash
# A call command that cannot be started, on a real terminal: a call rings
# under /G:M with KORVEL_ON_CALL naming a program that is not there.
# Monitoring goes on as ever, nothing is written over the screen, and when
# korvel ends, standard error says which command could not be started. Every
# call is logged, so the log line tells when the call was taken note of; the
# line's own cadence is learned short, so that comes soon after the burst.
set -euo pipefail
source "$(dirname "$0")/tmux_support.bash"

printf 'at +5 bursts 0.5 1\n' >"$WORK/line.scn"
missing="$WORK/no-such-notify"
write_config <<'LINES'
LOG ALL CALLS=-1 
LL/SS/LS RING1, PAUSE1, RING2, PAUSE2
LL= .5  1  .5  1 
LINES

start_shell 100 25
run_korvel "KORVEL_ON_CALL=$missing" "KORVEL_LINE_LOG=$WORK/line.log" "KORVEL_COM1=sim:$WORK/line.scn" /G:M
wait_for 'M O N I T O R I N G' 15 || fail "/G:M did not start monitoring"
wait_for_text "$WORK/line.log" 'RI off' 20 || fail "the call did not ring"
# The call (after the modem's reset) is taken note of once no second
# burst has come within the longest pause of the line's cadence: the
# command is tried, and the call logged.
wait_for_text "$WORK/TOLVERN.LOG" '^Incoming Call LL 1 rings' 15 || fail "the call was not taken note of"
screen | grep -q 'korvel:' && fail "the reason was written over the program's screen"
wait_for 'M O N I T O R I N G' 1 || fail "monitoring did not go on"
tm send-keys -t e2e M-q
wait_for 'M A I N   M E N U' 15 || fail "Alt+Q did not return to the main menu"
tm send-keys -t e2e d
wait_for '^EXIT=0' 15 || fail "Return to DOS did not end with exit code 0"
# The line is longer than the window: its wrapped rows are joined.
tm capture-pane -p -J -t e2e |
    grep -qx "korvel: the call command $missing (KORVEL_ON_CALL) could not be started: No such file or directory" ||
    fail "the failed start was not reported at the end"
echo "ok"
