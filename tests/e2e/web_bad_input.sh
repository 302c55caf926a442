#!/usr/bin/env bash
# A huge header, a thousand connections at once and changes from another
# origin to the web page (tests/e2e/web_bad_input.py) while korvel monitors
# a simulated line: the page cuts off or refuses each, stays bounded, and
# monitoring ends as ever. Then a listen off the loopback without a
# password is refused at the start. (Malformed requests:
# web_bad_input_malformed.sh; slow clients: web_bad_input_slow.sh.)
set -euo pipefail
source "$(dirname "$0")/tmux_support.bash"
source "$(dirname "$0")/web_bad_input.bash"

start_web_monitoring
bad_input huge_header thousand other_origin
leave_monitoring

# Off the loopback without a password: one line, exit code 1, before anything else.
cat >"$WORK/open.conf" <<CONF
[web]
listen = "0.0.0.0:$WEB_PORT"
CONF
status=0
KORVEL_CONF="$WORK/open.conf" setsid "$KORVEL" /G:M </dev/null >"$WORK/out" 2>"$WORK/err" || status=$?
[ "$status" = 1 ] || fail "a listen off the loopback without a password ended with $status, not 1"
[ "$(wc -l <"$WORK/err")" = 1 ] || fail "the refusal is not one line: $(cat "$WORK/err")"
grep -q 'is not a loopback address: .* needs \[web\] password-file' "$WORK/err" || fail "the refusal says: $(cat "$WORK/err")"
echo "ok"
