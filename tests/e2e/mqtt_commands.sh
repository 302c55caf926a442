#!/usr/bin/env bash
# The monitoring keys and forwarding's switch over MQTT against a real
# broker, on the simulated line with its log: with [mqtt] commands on,
# korvel subscribes to its command topics and discovery announces a button
# for each key and the switch. ON on korvel/forwarding/set makes the modem
# dial the exchange's set code with today's number, and the state says
# forwarding is on by command; OFF dials the cancel code and the state
# follows. The notify-off button does what Alt+N does; a payload the topic
# does not take is refused with one line; a command while korvel is in its
# menus is refused and said. With commands off nothing is subscribed, and
# a command does nothing.
set -euo pipefail
source "$(dirname "$0")/tmux_support.bash"
source "$(dirname "$0")/mqtt_support.bash"

printf 'cadence LL 2.0 4.0\n' >"$WORK/line.scn"
# FORWARDING's window is one minute two minutes from now, so that the
# schedule never acts in the test; the number is today's all the same.
now=$((10#$(date +%H) * 60 + 10#$(date +%M)))
window=$(((now + 2) % 1440))
{
    echo 'FORWARDING=-1 '
    echo 'FORWARD SCHEDULE/NUMBERS'
    for day in Sun Mon Tue Wed Thu Fri Sat; do echo "$day= $window  $window \"555-0100\""; done
    echo 'NOTIFY=-1 '
    echo 'NOTIFY SCHEDULE/NUMBERS'
    for day in Sun Mon Tue Wed Thu Fri Sat; do echo "$day= 0  1439 \"555-0142\""; done
} | write_config
make_broker
# Every subscription goes into the broker's log, each with its client.
echo "log_type all" >>"$WORK/broker.conf"
start_broker
start_sub
write_korvel_conf <<'CONF'
client-id = "korvel-e2e"
home-assistant = true
commands = true
CONF
# shellcheck disable=SC2086 # the login is its options' words
publish() { mosquitto_pub -h 127.0.0.1 -p "$BROKER_PORT" ${BROKER_LOGIN:-} -t "korvel/$1" -m "$2"; }
state='^korvel/state \{"monitoring":true,'

start_shell 80 25
run_korvel "KORVEL_LINE_LOG=$WORK/line.log" "KORVEL_COM1=sim:$WORK/line.scn" /G:M "2>$WORK/stderr"
wait_for 'M O N I T O R I N G' 15 || fail "/G:M did not start monitoring"
wait_for_message '^homeassistant/switch/korvel/forwarding/config \{.*"command_topic":"korvel/forwarding/set"' 10 ||
    fail "no discovery of the switch: $(cat "$WORK/sub.log")"
for leaf in forwarding-off private-forwarding-off notify-off answer-beep-hangup-off wake-up-off; do
    object=${leaf//-/_}
    holds "$WORK/sub.log" "^homeassistant/button/korvel/$object/config \{.*\"command_topic\":\"korvel/$leaf/set\",\"payload_press\":\"PRESS\"" ||
        fail "no discovery of the button $leaf: $(cat "$WORK/sub.log")"
done
holds "$WORK/sub.log" '^homeassistant/event/korvel/call/config \{.*"identifiers":\["korvel-e2e"\].*"origin":\{"name":"korvel"' ||
    fail "no discovery of the call event of this installation: $(cat "$WORK/sub.log")"
wait_for_message "$state"'.*"notify":\{"on":true' 10 || fail "notification is not on: $(cat "$WORK/sub.log")"

publish forwarding/set ON
wait_for_text "$WORK/line.log" 'TX "ATDT72#555-0100<CR>"' 15 ||
    fail "forwarding/set ON did not dial the set code: $(cat "$WORK/line.log")"
wait_for_message "$state"'"forwarding":\{"on":true,"number":"555-0100","kind":"command","shows":"by command O N"\}' 40 ||
    fail "the state does not say forwarding is on by command: $(tail -n 5 "$WORK/sub.log")"
[ "$(grep -c 'EXCHANGE forwarding to 5550100' "$WORK/line.log")" = 2 ] ||
    fail "the exchange did not take the set code twice: $(cat "$WORK/line.log")"
wait_for 'by command' 5 || fail "the forwarding panel does not say on by command"

publish notify-off/set PRESS
wait_for_message "$state"'.*"notify":\{"on":false,"shows":"O F F"\}' 5 ||
    fail "the notify-off button did not do what Alt+N does: $(tail -n 3 "$WORK/sub.log")"

publish forwarding/set maybe
wait_for_text "$WORK/stderr" '^korvel: MQTT: the command on korvel/forwarding/set was refused: "maybe" is neither "ON" nor "OFF"$' 5 ||
    fail "the payload was not refused: $(cat "$WORK/stderr")"
[ "$(wc -l <"$WORK/stderr")" = 1 ] || fail "more than one line for the refusal: $(cat "$WORK/stderr")"

cancels=$(grep -c 'EXCHANGE forwarding off' "$WORK/line.log")
more_cancels() { [ "$(grep -c 'EXCHANGE forwarding off' "$WORK/line.log")" -gt "$cancels" ]; }
publish forwarding/set OFF
wait_until 10 more_cancels ||
    fail "forwarding/set OFF did not dial the cancel code: $(cat "$WORK/line.log")"
wait_for_message "$state"'"forwarding":\{"on":false,"number":"","kind":"scheduled","shows":"O F F"\}' 10 ||
    fail "the state does not say forwarding is off: $(tail -n 3 "$WORK/sub.log")"

tm send-keys -t e2e M-q
wait_for 'M A I N   M E N U' 20 || fail "Alt+Q did not return to the main menu"
publish forwarding/set ON
wait_for_text "$WORK/stderr" '^korvel: MQTT: a command was refused: korvel is not monitoring the line$' 5 ||
    fail "a command in the menus was not refused: $(cat "$WORK/stderr")"
tm send-keys -t e2e d
wait_for '^EXIT=0' 15 || fail "Return to DOS did not end with exit code 0"
# The broker's record of each subscription: the client, the QoS, the topic.
for leaf in block forwarding forwarding-off private-forwarding-off notify-off answer-beep-hangup-off wake-up-off; do
    holds "$WORK/broker.log" "^[0-9]+: korvel-e2e [0-2] korvel/$leaf/set\$" ||
        fail "korvel did not subscribe to korvel/$leaf/set: $(grep 'korvel-e2e' "$WORK/broker.log")"
done

# Commands off: the command topics are not subscribed, and a command on one
# dials nothing and says nothing.
write_korvel_conf <<'CONF'
client-id = "korvel-e2e-off"
home-assistant = true
CONF
: >"$WORK/line.log"
: >"$WORK/stderr"
tm send-keys -t e2e clear Enter
run_korvel "KORVEL_LINE_LOG=$WORK/line.log" "KORVEL_COM1=sim:$WORK/line.scn" /G:M "2>$WORK/stderr"
wait_for 'M O N I T O R I N G' 15 || fail "/G:M did not start monitoring again"
wait_for_text "$WORK/broker.log" 'New client connected .* as korvel-e2e-off' 10 ||
    fail "korvel did not connect again: $(tail -n 5 "$WORK/broker.log")"
publish forwarding/set ON
sleep 3
holds "$WORK/line.log" 'ATDT72#' && fail "a command with commands off dialled: $(cat "$WORK/line.log")"
[ ! -s "$WORK/stderr" ] || fail "a command with commands off was said: $(cat "$WORK/stderr")"
holds "$WORK/broker.log" '^[0-9]+: (Received SUBSCRIBE from korvel-e2e-off$|korvel-e2e-off [0-2] )' &&
    fail "korvel subscribed with commands off: $(grep 'korvel-e2e-off' "$WORK/broker.log")"
holds "$WORK/sub.log" '^homeassistant/switch/korvel/forwarding/config \{.*korvel-e2e-off' &&
    fail "discovery announced the switch with commands off"
tm send-keys -t e2e M-q
wait_for 'M A I N   M E N U' 20 || fail "Alt+Q did not return to the main menu"
tm send-keys -t e2e d
wait_for '^EXIT=0' 15 || fail "Return to DOS did not end with exit code 0"
echo "ok"
