#!/usr/bin/env bash
# Caller ID and rings in words with a real program and a modem on a
# pseudo-terminal, which has no ring indicator (as many USB modems): with
# ring-source = "auto" and caller-id on in korvel.conf, monitoring turns the
# modem's result words on, sends the caller-ID command after the reset, and
# takes the call from its RING words; the caller goes into the call log, onto
# the monitoring screen and to the call command. (`korvel --listen` on such a
# modem: caller_id_listen.sh.)
set -euo pipefail
source "$(dirname "$0")/tmux_support.bash"

start_pty_modem

write_config <<'LINES'
LOG ALL CALLS=-1 
LINES
# shellcheck disable=SC2016 # the probe expands it
write_call_probe '$PROBE_DIR/call'
cat >"$WORK/korvel.conf" <<CONF
[ports]
COM1 = "$device"

[line]
ring-source = "auto"
caller-id = true
# Twice the modem's 1.5 s between RINGs, so that a busy machine's late read
# of a RING does not end the call.
ringing-ends-after = 3

[call-command]
command = "$WORK/probe"
CONF

start_shell 80 25
run_korvel "PROBE_DIR=$WORK" /G:M
wait_for 'M O N I T O R I N G' 15 || fail "/G:M did not start monitoring"
wait_for_text "$WORK/TOLVERN.LOG" '^Incoming Call LL 3 rings on .* from 5551234 \(SMITH JOHN\)' 40 ||
    fail "the call was not logged with its caller: $(cat "$WORK/TOLVERN.LOG" 2>/dev/null)"
wait_for 'Last call [0-9]{2}:[0-9]{2}  LL  3 rings  from 5551234 \(SMITH JOHN\)' 10 ||
    fail "the monitoring screen does not show the last call"
wait_until 10 test -s "$WORK/call" || fail "the call started no command"
for line in KORVEL_CALL_NUMBER=5551234 'KORVEL_CALL_NAME=SMITH JOHN' KORVEL_CALL_RINGS=3; do
    grep -qx "$line" "$WORK/call" || fail "no $line in: $(cat "$WORK/call")"
done
grep -qx 'KORVEL_CALL_PRIVACY=' "$WORK/call" || fail "a number given must come with an empty privacy mark: $(cat "$WORK/call")"
grep -qx 'ATX4S0=0E0Q0V1' "$WORK/heard" || fail "monitoring did not turn result words on: $(cat "$WORK/heard")"
grep -qx 'AT+VCID=1' "$WORK/heard" || fail "the caller-ID command was not sent: $(cat "$WORK/heard")"
grep -q 'Q1' "$WORK/heard" && fail "a quiet command went out unchanged: $(cat "$WORK/heard")"
tm send-keys -t e2e M-q
wait_for 'M A I N   M E N U' 15 || fail "Alt+Q did not return to the main menu"
tm send-keys -t e2e d
wait_for '^EXIT=0' 15 || fail "Return to DOS did not end with exit code 0"

echo "ok"
