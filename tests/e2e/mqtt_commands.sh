#!/usr/bin/env bash
# The monitoring keys over MQTT against a real broker, on the simulated
# line: with [mqtt] commands on, korvel subscribes to its command topics
# and discovery announces a button for each key and forwarding's switch.
# The notify-off button does what Alt+N does; a payload the topic does not
# take is refused with one line; a command while korvel is in its menus is
# refused and said. (Forwarding switched by command:
# mqtt_commands_forwarding.sh; commands off: mqtt_commands_off.sh.)
set -euo pipefail
source "$(dirname "$0")/tmux_support.bash"
source "$(dirname "$0")/mqtt_support.bash"

# FORWARDING off: leaving monitoring then dials no cancel code, and nothing
# here needs the schedule.
start_commands_test 0 <<'CONF'
client-id = "korvel-e2e"
commands = true
CONF
leaves='block forwarding forwarding-off private-forwarding-off notify-off answer-beep-hangup-off wake-up-off'
all_subscribed() {
    local leaf
    for leaf in $leaves; do subscribed korvel-e2e "$leaf" || return 1; done
}
wait_until 10 all_subscribed || true
for leaf in $leaves; do
    subscribed korvel-e2e "$leaf" ||
        fail "korvel did not subscribe to korvel/$leaf/set: $(grep 'korvel-e2e' "$WORK/broker.log")"
done
wait_for_message '^homeassistant/switch/korvel/forwarding/config \{.*"command_topic":"korvel/forwarding/set"' 10 ||
    fail "no discovery of the switch: $(cat "$WORK/sub.log")"
for leaf in forwarding-off private-forwarding-off notify-off answer-beep-hangup-off wake-up-off; do
    object=${leaf//-/_}
    holds "$WORK/sub.log" "^homeassistant/button/korvel/$object/config \{.*\"command_topic\":\"korvel/$leaf/set\",\"payload_press\":\"PRESS\"" ||
        fail "no discovery of the button $leaf: $(cat "$WORK/sub.log")"
done
holds "$WORK/sub.log" '^homeassistant/event/korvel/call/config \{.*"identifiers":\["korvel-e2e"\].*"origin":\{"name":"korvel"' ||
    fail "no discovery of the call event of this installation: $(cat "$WORK/sub.log")"
state='^korvel/state \{"monitoring":true,'
wait_for_message "$state"'.*"notify":\{"on":true' 10 || fail "notification is not on: $(cat "$WORK/sub.log")"

publish_command notify-off/set PRESS
wait_for_message "$state"'.*"notify":\{"on":false,"shows":"O F F"\}' 5 ||
    fail "the notify-off button did not do what Alt+N does: $(tail -n 3 "$WORK/sub.log")"

publish_command forwarding/set maybe
wait_for_text "$WORK/stderr" '^korvel: MQTT: the command on korvel/forwarding/set was refused: "maybe" is neither "ON" nor "OFF"$' 5 ||
    fail "the payload was not refused: $(cat "$WORK/stderr")"
[ "$(wc -l <"$WORK/stderr")" = 1 ] || fail "more than one line for the refusal: $(cat "$WORK/stderr")"

tm send-keys -t e2e M-q
wait_for 'M A I N   M E N U' 20 || fail "Alt+Q did not return to the main menu"
publish_command forwarding/set ON
wait_for_text "$WORK/stderr" '^korvel: MQTT: a command was refused: korvel is not monitoring the line$' 5 ||
    fail "a command in the menus was not refused: $(cat "$WORK/stderr")"
tm send-keys -t e2e d
wait_for '^EXIT=0' 15 || fail "Return to DOS did not end with exit code 0"
echo "ok"
