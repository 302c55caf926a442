#!/usr/bin/env bash
# A monitored line on a real terminal: korvel with COM1 on a simulated line
# in real time, its three cadences learned and every call logged. /G:M
# starts monitoring, Alt+Q leaves it for the main menu, M starts it again,
# a call rings, is classified and logged, and D returns to the shell.
set -euo pipefail
source "$(dirname "$0")/tmux_support.bash"

# Short cadences, so that a call is over soon after its last burst (the
# longest pause of the line's own cadence, LL). A call of two rings comes
# every 4 s from 9.5 s after the port first opens: the second start of
# monitoring has reset the modem about 9 s after it, when the menu between
# them has taken the least it takes. Whichever call is heard whole is
# logged (the second start empties the log, so no line is left from the
# first).
{
    printf 'cadence LL 0.5 1.0\ncadence SS 0.2 0.2 0.2 1.0\ncadence SL 0.2 0.2 0.6 1.0\nat +9.5 call LL 2\n'
    for _ in $(seq 15); do printf 'at +4 call LL 2\n'; done
} >"$WORK/line.scn"
write_config <<'LINES'
LOG ALL CALLS=-1 
LL/SS/LS RING1, PAUSE1, RING2, PAUSE2
LL= .5  1  .5  1 
SS= .2  .2  .2  1 
SL= .2  .2  .6  1 
LINES

start_shell 80 25

run_korvel "KORVEL_COM1=sim:$WORK/line.scn" /G:M
wait_for 'M O N I T O R I N G' 15 || fail "/G:M did not start monitoring"
wait_for '│[ap][ 0-9]{2}:[0-9]{2}│' 15 || fail "no clock in the clock box"
tm send-keys -t e2e M-q
wait_for 'M A I N   M E N U' 15 || fail "Alt+Q did not return to the main menu"
tm send-keys -t e2e m
wait_for 'M O N I T O R I N G' 15 || fail "M did not start monitoring again"
wait_for_text "$WORK/TOLVERN.LOG" '^Incoming Call LL 2 rings' 60 || fail "no call was logged as LL with 2 rings"
tm send-keys -t e2e M-q
wait_for 'M A I N   M E N U' 15 || fail "Alt+Q did not return to the main menu"
tm send-keys -t e2e d
wait_for '^EXIT=0' 15 || fail "Return to DOS did not end with exit code 0"
echo "ok"
