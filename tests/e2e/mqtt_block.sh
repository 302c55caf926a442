#!/usr/bin/env bash
# Blocking over MQTT against a real broker: with [mqtt] commands on, korvel
# subscribes to korvel/block/set and discovery announces the button that
# blocks the last caller and the count of calls blocked today. The payload
# "last", published while the line is idle, adds the last caller's number
# to the block list at once (the idle program wakes for it), and the next
# call from it is blocked and counted; a number adds itself; anything else is
# refused with one line on standard error, and nothing is written.
set -euo pipefail
source "$(dirname "$0")/tmux_support.bash"
source "$(dirname "$0")/mqtt_support.bash"

# Calls from one number, on a modem on a pseudo-terminal: the first once
# monitoring has set the modem up, the next when the script asks. Each is
# one RING with caller ID after it, over 2 s after the RING. A serial
# device tells the program of its bytes, so the idle program sleeps
# between the modem's words: only the command's wake-up brings it round.
start_pty_modem 1 --number 5557777 --name "WARRANTY DEPT"
write_config <<'LINES'
LOG ALL CALLS=-1 
LINES
make_broker
start_broker
start_sub
write_korvel_conf <<CONF
home-assistant = true
commands = true
[ports]
COM1 = "$device"
[line]
ring-source = "auto"
caller-id = true
ringing-ends-after = 2
[screening]
mode = "block-listed"
CONF
# shellcheck disable=SC2086 # the login is its options' words
publish() { mosquitto_pub -h 127.0.0.1 -p "$BROKER_PORT" ${BROKER_LOGIN:-} -t korvel/block/set -m "$1"; }

start_shell 80 25
run_korvel /G:M "2>$WORK/stderr"
wait_for 'M O N I T O R I N G' 15 || fail "/G:M did not start monitoring"
wait_for_message '^homeassistant/button/korvel/block_last_caller/config \{.*"command_topic":"korvel/block/set","payload_press":"last"' 10 ||
    fail "no discovery of the button: $(cat "$WORK/sub.log")"
holds "$WORK/sub.log" '^homeassistant/sensor/korvel/calls_blocked_today/config \{' ||
    fail "no discovery of the count: $(cat "$WORK/sub.log")"
wait_for_message '^korvel/state \{.*"blocked-today":0\}$' 5 || fail "the state has no count: $(cat "$WORK/sub.log")"

wait_for_message '^korvel/call \{.*"number":"5557777".*"screening":"none"' 20 ||
    fail "the first call did not ring through: $(cat "$WORK/sub.log")"
publish last
wait_until 3 holds "$WORK/blocked.txt" '^5557777 blocked over MQTT  # added ' ||
    fail "block/set last did not add the number at once: $(cat "$WORK/blocked.txt" 2>/dev/null)"
wait_for 'Blocked 5557777: added to the block list' 5 || fail "the screen does not say what was added"
publish '+1 555-010-0199'
wait_until 3 holds "$WORK/blocked.txt" '^\+1 555-010-0199 blocked over MQTT' ||
    fail "block/set with a number did not add it: $(cat "$WORK/blocked.txt")"
before=$(cat "$WORK/blocked.txt")
publish $'555\e[2J; rm -rf /'
wait_for_text "$WORK/stderr" '^korvel: MQTT: the command on korvel/block/set was refused: ' 5 ||
    fail "the payload was not refused: $(cat "$WORK/stderr")"
[ "$(grep -c 'was refused' "$WORK/stderr")" = 1 ] || fail "more than one line for the refusal: $(cat "$WORK/stderr")"
LC_ALL=C grep -q $'\e' "$WORK/stderr" && fail "the refused payload reached standard error raw"
[ "$(cat "$WORK/blocked.txt")" = "$before" ] || fail "a refused payload changed the list: $(cat "$WORK/blocked.txt")"

kill -USR1 "$PTY_MODEM"
wait_for_message '^korvel/call \{.*"number":"5557777".*"screening":"blocked","screening-log-only":false,"screening-entry":\{"list":"block","pattern":"5557777","text":"blocked over MQTT","line":1\}' 30 ||
    fail "the next call was not blocked: $(cat "$WORK/sub.log")"
wait_for_message '^korvel/state \{.*"blocked-today":1\}$' 5 || fail "the blocked call was not counted: $(cat "$WORK/sub.log")"
holds "$WORK/TOLVERN.LOG" 'from 5557777 \(WARRANTY DEPT\) blocked \(blocked over MQTT\)' ||
    fail "the blocked call was not logged: $(cat "$WORK/TOLVERN.LOG")"

tm send-keys -t e2e M-q
wait_for 'M A I N   M E N U' 20 || fail "Alt+Q did not return to the main menu"
tm send-keys -t e2e d
wait_for '^EXIT=0' 15 || fail "Return to DOS did not end with exit code 0"
echo "ok"
