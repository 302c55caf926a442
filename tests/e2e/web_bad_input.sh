#!/usr/bin/env bash
# Bad input to the web page (tests/e2e/web_bad_input.py) while korvel
# monitors a simulated line: the page refuses or cuts off each, stays
# bounded, and monitoring goes on (a call that comes meanwhile is logged).
# Then a listen off the loopback without a password is refused at the start.
set -euo pipefail
source "$(dirname "$0")/tmux_support.bash"

port=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
printf 'modem COM1 no-ri\ncadence LL 0.5 1.0\nat +20 call LL 2 from 5550123 "STILL HEARD"\n' >"$WORK/line.scn"
write_config <<'LINES'
LOG ALL CALLS=-1 
LINES
cat >"$WORK/korvel.conf" <<CONF
[ports]
COM1 = "sim:$WORK/line.scn"

[line]
ring-source = "words"
caller-id = true
ringing-ends-after = 3

[screening]
mode = "block-listed"

[web]
listen = "127.0.0.1:$port"
CONF

start_shell 80 25
run_korvel /G:M
wait_for 'M O N I T O R I N G' 20 || fail "/G:M did not start monitoring"
/usr/bin/python3 "$(dirname "$0")/web_bad_input.py" 127.0.0.1 "$port" "$(korvel_pid)" "$WORK" || fail "bad input to the page"
wait_for_text "$WORK/TOLVERN.LOG" 'from 5550123 \(STILL HEARD\)' 60 ||
    fail "monitoring did not log the call that came meanwhile: $(cat "$WORK/TOLVERN.LOG" 2>/dev/null)"
tm send-keys -t e2e M-q
wait_for 'M A I N   M E N U' 10 || fail "Alt+Q did not leave monitoring"
tm send-keys -t e2e d
wait_for '^EXIT=0' 15 || fail "Return to DOS did not end with exit code 0"

# Off the loopback without a password: one line, exit code 1, before anything else.
cat >"$WORK/open.conf" <<CONF
[web]
listen = "0.0.0.0:$port"
CONF
status=0
KORVEL_CONF="$WORK/open.conf" setsid "$KORVEL" /G:M </dev/null >"$WORK/out" 2>"$WORK/err" || status=$?
[ "$status" = 1 ] || fail "a listen off the loopback without a password ended with $status, not 1"
[ "$(wc -l <"$WORK/err")" = 1 ] || fail "the refusal is not one line: $(cat "$WORK/err")"
grep -q 'is not a loopback address: .* needs \[web\] password-file' "$WORK/err" || fail "the refusal says: $(cat "$WORK/err")"
echo "ok"
