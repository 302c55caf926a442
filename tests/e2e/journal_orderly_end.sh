#!/usr/bin/env bash
# An orderly end of korvel --headless tells the service manager it is
# stopping too: an LL call on a simulated line ends the run by /AA:LL (exit
# code 251), and the service manager has heard STOPPING=1 by then.
set -euo pipefail
source "$(dirname "$0")/tmux_support.bash"
source "$(dirname "$0")/service_support.bash"

start_notify notify
# A short cadence, learned, so that a call is over soon after its last
# burst. A call of two rings comes every 4 s from 5 s after the port first
# opens, when the modem has been reset: whichever is heard whole ends the run.
{
    printf 'cadence LL 0.5 1.0\nat +5 call LL 2\n'
    for _ in $(seq 10); do printf 'at +4 call LL 2\n'; done
} >"$WORK/line.scn"
write_config <<'LINES'
LOG ALL CALLS=-1 
LL/SS/LS RING1, PAUSE1, RING2, PAUSE2
LL= .5  1  .5  1 
LINES
: >"$WORK/empty.conf"

RUN_STDERR=$WORK/stderr
start_headless "$RUN_STDERR" NOTIFY_SOCKET="$WORK/notify" KORVEL_CONF="$WORK/empty.conf" KORVEL_COM1="sim:$WORK/line.scn" /AA:LL
run=$HEADLESS_PID
ended_run() { ended "$run"; }
wait_until 40 ended_run || fail "no LL call ended the run: $(cat "$RUN_STDERR")"
collect_headless "$run"
[ "$HEADLESS_STATUS" = 251 ] || fail "the LL call ended korvel with $HEADLESS_STATUS: $(cat "$RUN_STDERR")"
holds "$WORK/notify.log" '^STOPPING=1$' || fail "no STOPPING=1 at an orderly end: $(cat "$WORK/notify.log")"
echo "ok"
