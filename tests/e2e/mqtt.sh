#!/usr/bin/env bash
# Calls and the line's state over MQTT on a real terminal, against a real
# broker: korvel.conf names the broker (and discovery), COM1 is a simulated
# line in real time, and mosquitto_sub reads what arrives. Monitoring brings
# the discovery messages, status online and the state; a call rings ON and
# OFF and comes as JSON with the caller that the simulated modem's caller ID
# gave; Alt+Q leaves monitoring (the state says so) and D
# ends korvel, which says offline on its way out. The broker's will stays
# unused. (Forwarding's state over the broker: mqtt_forwarding.sh.)
set -euo pipefail
source "$(dirname "$0")/tmux_support.bash"
source "$(dirname "$0")/mqtt_support.bash"

# A short cadence, learned, so that a call is over soon after its last
# burst; the call comes once monitoring has reset the modem.
printf 'cadence LL 0.5 1.0\nat +5 call LL 2 from 5551234 "SMITH JOHN"\n' >"$WORK/line.scn"
write_config <<'LINES'
LOG ALL CALLS=-1 
LL/SS/LS RING1, PAUSE1, RING2, PAUSE2
LL= .5  1  .5  1 
LINES
make_broker
start_broker
start_sub
write_korvel_conf <<'CONF'
home-assistant = true
[line]
caller-id = true
CONF

start_monitoring
wait_for_message '^korvel/status online$' 10 || fail "no status online: $(cat "$WORK/sub.log")"
wait_for_message '^korvel/state \{"monitoring":true,' 5 || fail "no state: $(cat "$WORK/sub.log")"
for entity in sensor/korvel/last_caller binary_sensor/korvel/ringing binary_sensor/korvel/call_forwarding; do
    holds "$WORK/sub.log" "^homeassistant/$entity/config \{.*\"availability_topic\":\"korvel/status\"" ||
        fail "no discovery message for $entity: $(cat "$WORK/sub.log")"
done

wait_for_message '^korvel/ringing ON$' 15 || fail "the call did not ring ON: $(cat "$WORK/sub.log")"
wait_for_message '^korvel/call \{' 15 || fail "no call came: $(cat "$WORK/sub.log")"
call=$(grep '^korvel/call ' "$WORK/sub.log")
grep -qE '^korvel/call \{"time":"[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}","kind":"incoming","cadence":"LL","rings":2,"number":"5551234","name":"SMITH JOHN","privacy":""\}$' <<<"$call" ||
    fail "the call's JSON: $call"
# OFF once the bursts were over, before the call itself.
order=$(grep -nE '^korvel/(ringing OFF|call )' "$WORK/sub.log" | cut -d: -f1 | tr '\n' ' ')
{ [[ $order =~ ^[0-9]+\ [0-9]+\ $ ]] && [ "${order%% *}" -lt "$(cut -d' ' -f2 <<<"$order")" ]; } ||
    fail "ringing OFF did not come before the call: $(cat "$WORK/sub.log")"
wait_for_text "$WORK/TOLVERN.LOG" '^Incoming Call LL 2 rings .* from 5551234 \(SMITH JOHN\)' 5 || fail "the call was not logged"

tm send-keys -t e2e M-q
wait_for 'M A I N   M E N U' 20 || fail "Alt+Q did not return to the main menu"
wait_for_message '^korvel/state \{"monitoring":false,' 5 || fail "the state did not say monitoring ended"
tm send-keys -t e2e d
wait_for '^EXIT=0' 15 || fail "Return to DOS did not end with exit code 0"
wait_for_message '^korvel/status offline$' 5 || fail "no status offline at the end: $(cat "$WORK/sub.log")"
[ "$(grep -c '^korvel/status offline$' "$WORK/sub.log")" = 1 ] || fail "offline came more than once: $(cat "$WORK/sub.log")"
[ ! -s "$WORK/stderr" ] || fail "korvel wrote on standard error: $(cat "$WORK/stderr")"
echo "ok"
