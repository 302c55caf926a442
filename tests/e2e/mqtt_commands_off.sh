#!/usr/bin/env bash
# Commands off ([mqtt] commands left unset) against a real broker, on the
# simulated line with its log: korvel subscribes to no command topic,
# discovery announces no switch and no button, and a command on
# forwarding's topic dials nothing and says nothing. (Commands on:
# mqtt_commands.sh and mqtt_commands_forwarding.sh.)
set -euo pipefail
source "$(dirname "$0")/tmux_support.bash"
source "$(dirname "$0")/mqtt_support.bash"

# FORWARDING off, so that leaving monitoring dials no cancel code of its
# own; today has a number all the same, which a command taken would dial.
start_commands_test 0 <<'CONF'
client-id = "korvel-e2e-off"
CONF
wait_for_text "$WORK/broker.log" 'New client connected .* as korvel-e2e-off' 10 ||
    fail "korvel did not connect: $(tail -n 5 "$WORK/broker.log")"
wait_for_message '^korvel/state \{"monitoring":true,' 10 || fail "no state: $(cat "$WORK/sub.log")"
publish_command forwarding/set ON
# A command taken would dial the cancel code half a second later, and the
# state would say "command" at once.
sleep 3
holds "$WORK/line.log" 'ATDT7[23]#' && fail "a command with commands off dialled: $(cat "$WORK/line.log")"
holds "$WORK/sub.log" '^korvel/state \{.*"kind":"command"' && fail "a command with commands off was taken"
[ ! -s "$WORK/stderr" ] || fail "a command with commands off was said: $(cat "$WORK/stderr")"
holds "$WORK/broker.log" '^[0-9]+: (Received SUBSCRIBE from korvel-e2e-off$|korvel-e2e-off [0-2] )' &&
    fail "korvel subscribed with commands off: $(grep 'korvel-e2e-off' "$WORK/broker.log")"
holds "$WORK/sub.log" '^homeassistant/(switch|button)/korvel/[a-z_]+/config \{' &&
    fail "discovery announced a command's switch or button with commands off: $(cat "$WORK/sub.log")"
tm send-keys -t e2e M-q
wait_for 'M A I N   M E N U' 20 || fail "Alt+Q did not return to the main menu"
tm send-keys -t e2e d
wait_for '^EXIT=0' 15 || fail "Return to DOS did not end with exit code 0"
echo "ok"
