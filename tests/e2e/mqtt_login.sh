#!/usr/bin/env bash
# A wrong password for the broker: korvel says once, in one line, that the
# broker refused the login, goes on monitoring (a call is logged), and says
# it again when it ends. The password is in no output: not on the screen,
# not on standard error, not in a log, not in korvel --settings.
set -euo pipefail
source "$(dirname "$0")/tmux_support.bash"
source "$(dirname "$0")/mqtt_support.bash"

secret='Wrong-Pass-9317'
printf 'cadence LL 0.5 1.0\nat +5 call LL 2\n' >"$WORK/line.scn"
write_config <<'LINES'
LOG ALL CALLS=-1 
LL/SS/LS RING1, PAUSE1, RING2, PAUSE2
LL= .5  1  .5  1 
LINES
make_broker korvel 'Right-Pass-4711'
start_broker
printf '%s\n' "$secret" >"$WORK/password"
write_korvel_conf <<CONF
username = "korvel"
password-file = "$WORK/password"
CONF

start_monitoring
# Standard error is a file here, not the screen: the refusal is said at once.
wait_for_text "$WORK/stderr" 'refused' 10 || fail "the refusal was not said: $(cat "$WORK/stderr")"
line=$(cat "$WORK/stderr")
[ "$(wc -l <"$WORK/stderr")" = 1 ] || fail "more than one line: $line"
[[ $line =~ ^korvel:\ MQTT:\ the\ broker\ at\ 127\.0\.0\.1:$BROKER_PORT\ refused\ the\ login:\ .+$ ]] || fail "the line: $line"
wait_for_text "$WORK/TOLVERN.LOG" '^Incoming Call LL 2 rings' 20 || fail "monitoring did not go on: no call was logged"
screen >"$WORK/screen.txt"
tm send-keys -t e2e M-q
wait_for 'M A I N   M E N U' 15 || fail "Alt+Q did not return to the main menu"
tm send-keys -t e2e d
wait_for '^EXIT=0' 15 || fail "Return to DOS did not end with exit code 0"
# Said again at the end, and nothing else.
{ [ "$(sort -u "$WORK/stderr")" = "$line" ] && [ "$(wc -l <"$WORK/stderr")" = 2 ]; } ||
    fail "standard error at the end: $(cat "$WORK/stderr")"

screen >>"$WORK/screen.txt"
KORVEL_CONF=$WORK/korvel.conf "$KORVEL" --settings >"$WORK/settings.txt" 2>&1 || fail "korvel --settings failed"
grep -q 'password-file' "$WORK/settings.txt" || fail "--settings does not name the password file"
# Every output and every file korvel wrote; the broker's own files hold
# only the right password's hash.
found=$(grep -rlF --exclude=password --exclude="broker.*" -- "$secret" "$WORK" || true)
[ -z "$found" ] || fail "the password appears in: $found"
echo "ok"
