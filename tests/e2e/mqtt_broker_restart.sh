#!/usr/bin/env bash
# The broker killed while korvel monitors, and started again: the line goes
# on as ever (the calls meanwhile are logged as they end), and once korvel
# has reconnected (1 s, 2 s, 4 s, 8 s after the loss) those calls arrive,
# in order, with the status and the state published again (the broker kept
# nothing: no persistence).
set -euo pipefail
source "$(dirname "$0")/tmux_support.bash"
source "$(dirname "$0")/mqtt_support.bash"

printf 'cadence LL 0.5 1.0\nat +6 call LL 1\nat +4 call LL 2\nat +4 call LL 3\n' >"$WORK/line.scn"
write_config <<'LINES'
LOG ALL CALLS=-1 
LL/SS/LS RING1, PAUSE1, RING2, PAUSE2
LL= .5  1  .5  1 
LINES
make_broker
start_broker
start_sub
write_korvel_conf </dev/null

start_shell 80 25
past_first_start
run_korvel KORVEL_COM1=sim:$WORK/line.scn /G:M "2>$WORK/stderr"
wait_for 'M O N I T O R I N G' 15 || fail "/G:M did not start monitoring"
wait_for_message '^korvel/call \{.*"rings":1,' 20 || fail "the first call did not come: $(cat "$WORK/sub.log")"
stop_sub
kill_broker

wait_for_text "$WORK/TOLVERN.LOG" '^Incoming Call LL 2 rings' 10 || fail "the second call was not logged while the broker was away"
wait_for_text "$WORK/TOLVERN.LOG" '^Incoming Call LL 3 rings' 10 || fail "the third call was not logged while the broker was away"
shows 'M O N I T O R I N G' || fail "monitoring did not go on"
: >"$WORK/sub.log"
start_broker
start_sub
wait_for_message '^korvel/call \{.*"rings":3,' 20 || fail "the calls made meanwhile did not come: $(cat "$WORK/sub.log")"
rings=$(grep '^korvel/call ' "$WORK/sub.log" | grep -oE '"rings":[0-9]+' | tr '\n' ' ')
[ "$rings" = '"rings":2 "rings":3 ' ] || fail "the calls came as $rings: $(cat "$WORK/sub.log")"
holds "$WORK/sub.log" '^korvel/status online$' || fail "the status was not published again: $(cat "$WORK/sub.log")"
holds "$WORK/sub.log" '^korvel/state \{"monitoring":true,.*"last-call":\{.*"rings":3,' ||
    fail "the state was not published again: $(cat "$WORK/sub.log")"

tm send-keys -t e2e M-q
wait_for 'M A I N   M E N U' 15 || fail "Alt+Q did not return to the main menu"
tm send-keys -t e2e d
wait_for '^EXIT=0' 15 || fail "Return to DOS did not end with exit code 0"
[ ! -s "$WORK/stderr" ] || fail "a broker that went away was an error: $(cat "$WORK/stderr")"
echo "ok"
