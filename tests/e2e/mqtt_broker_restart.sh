#!/usr/bin/env bash
# The broker killed while korvel monitors, and started again: the line goes
# on as ever (the calls meanwhile are logged as they end), and once korvel
# has reconnected those calls arrive, in order, with the status and the
# state published again (the broker kept nothing: no persistence); the
# broker's going and its return are each said once as they happen.
set -euo pipefail
source "$(dirname "$0")/tmux_support.bash"
source "$(dirname "$0")/mqtt_support.bash"

# Calls of one burst on a short cadence, each over 1 s after its burst:
# the broker goes when the first has come, before the second has ended, and
# the second and third are over within some 5 s of the loss, so that the
# broker is back before korvel's attempt 7 s after it (the pauses between
# attempts: 1 s, then doubled). Their times tell the calls apart.
printf 'cadence LL 0.5 0.5\nat +4 call LL 1\nat +2.5 call LL 1\nat +2.5 call LL 1\n' >"$WORK/line.scn"
write_config <<'LINES'
LOG ALL CALLS=-1 
LL/SS/LS RING1, PAUSE1, RING2, PAUSE2
LL= .5  .5  .5  .5 
LINES
make_broker
start_broker
start_sub
write_korvel_conf </dev/null

start_monitoring
wait_for_message '^korvel/call \{.*"rings":1,' 15 || fail "the first call did not come: $(cat "$WORK/sub.log")"
first=$(grep -m1 -oE '^korvel/call \{"time":"[^"]+"' "$WORK/sub.log" | cut -d'"' -f4)
stop_sub
kill_broker

logged() { [ "$(grep -c '^Incoming Call LL 1 ring' "$WORK/TOLVERN.LOG" 2>/dev/null)" -ge "$1" ]; }
wait_until 10 logged 2 || fail "the second call was not logged while the broker was away"
wait_until 10 logged 3 || fail "the third call was not logged while the broker was away"
shows 'M O N I T O R I N G' || fail "monitoring did not go on"
: >"$WORK/sub.log"
start_broker
start_sub
calls_came() { [ "$(grep -c '^korvel/call ' "$WORK/sub.log")" -ge 2 ]; }
wait_until 20 calls_came || fail "the calls made meanwhile did not come: $(cat "$WORK/sub.log")"
# Two calls, each later than the one before.
times=$(grep '^korvel/call ' "$WORK/sub.log" | grep -oE '"time":"[^"]+"' | cut -d'"' -f4 | tr '\n' ' ')
read -r second third rest <<<"$times"
{ [ -n "${third:-}" ] && [ -z "${rest:-}" ] && [[ $first < $second && $second < $third ]]; } ||
    fail "the calls came as $times after $first: $(cat "$WORK/sub.log")"
holds "$WORK/sub.log" '^korvel/status online$' || fail "the status was not published again: $(cat "$WORK/sub.log")"
# The last call, as the state has it: the third, not the first.
last=$(grep '^korvel/call ' "$WORK/sub.log" | tail -n 1 | cut -d' ' -f2-)
grep '^korvel/state {"monitoring":true,' "$WORK/sub.log" | grep -qF "\"last-call\":$last}" ||
    fail "the state was not published again: $(cat "$WORK/sub.log")"

tm send-keys -t e2e M-q
wait_for 'M A I N   M E N U' 15 || fail "Alt+Q did not return to the main menu"
tm send-keys -t e2e d
wait_for '^EXIT=0' 15 || fail "Return to DOS did not end with exit code 0"
# Its going and its return are said once each as they happened (standard
# error is a file here, not the screen), and the end has nothing to add.
[ "$(cat "$WORK/stderr")" = "korvel: MQTT: the connection to the broker at 127.0.0.1:$BROKER_PORT was lost; trying again
korvel: MQTT: connected to the broker at 127.0.0.1:$BROKER_PORT again" ] ||
    fail "a broker that went away and came back was said otherwise: $(cat "$WORK/stderr")"
echo "ok"
