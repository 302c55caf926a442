#!/usr/bin/env bash
# Forwarding's switch over MQTT against a real broker, on the simulated
# line with its log: with [mqtt] commands on, ON on korvel/forwarding/set
# makes the modem dial the exchange's set code with today's number, and the
# state says forwarding is on by command; OFF hands forwarding back to the
# schedule, whose window is shut: the modem dials the cancel code and the
# state follows, and a SIGTERM then has no forwarding left on to say.
# The dialling's own pauses (the cancel code, then the set code twice) make
# this the longest of the MQTT scripts; the rest of the commands are in
# mqtt_commands.sh and mqtt_commands_off.sh.
set -euo pipefail
source "$(dirname "$0")/tmux_support.bash"
source "$(dirname "$0")/mqtt_support.bash"

start_commands_test -1 <<'CONF'
client-id = "korvel-e2e"
commands = true
CONF
wait_until 10 subscribed korvel-e2e forwarding ||
    fail "korvel did not subscribe to korvel/forwarding/set: $(grep 'korvel-e2e' "$WORK/broker.log")"
state='^korvel/state \{"monitoring":true,'

publish_command forwarding/set ON
wait_for_text "$WORK/line.log" 'TX "ATDT72#555-0100<CR>"' 15 ||
    fail "forwarding/set ON did not dial the set code: $(cat "$WORK/line.log")"
wait_for_message "$state"'"forwarding":\{"on":true,"number":"555-0100","kind":"command","shows":"by command O N"\}' 40 ||
    fail "the state does not say forwarding is on by command: $(tail -n 5 "$WORK/sub.log")"
[ "$(grep -c 'EXCHANGE forwarding to 5550100' "$WORK/line.log")" = 2 ] ||
    fail "the exchange did not take the set code twice: $(cat "$WORK/line.log")"
wait_for 'by command' 5 || fail "the forwarding panel does not say on by command"

cancels=$(grep -c 'EXCHANGE forwarding off' "$WORK/line.log")
more_cancels() { [ "$(grep -c 'EXCHANGE forwarding off' "$WORK/line.log")" -gt "$cancels" ]; }
publish_command forwarding/set OFF
wait_until 10 more_cancels ||
    fail "forwarding/set OFF did not dial the cancel code: $(cat "$WORK/line.log")"
wait_for_message "$state"'"forwarding":\{"on":false,"number":"","kind":"scheduled","shows":"O F F"\}' 10 ||
    fail "the state does not say forwarding is off: $(tail -n 3 "$WORK/sub.log")"

# Leaving by the menus would dial the cancel code once more (FORWARDING is
# on); mqtt_commands.sh and mqtt_commands_off.sh leave so. The exchange
# has no forwarding on now, so the signal's way out has nothing to add.
kill -TERM "$(korvel_pid)"
wait_for '^EXIT=143' 15 || fail "SIGTERM did not end korvel"
[ ! -s "$WORK/stderr" ] || fail "korvel said something with forwarding off: $(cat "$WORK/stderr")"
echo "ok"
