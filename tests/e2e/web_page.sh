#!/usr/bin/env bash
# The web page in a real browser (tests/e2e/web_browser.py, headless
# Chromium): korvel monitors a modem on a pseudo-terminal with the page on
# the loopback and screening on; a call from a caller whose name is markup
# and escape sequences shows at once, as text, and is blocked from the page;
# the next call from it is blocked. Each call comes when the page is ready
# for it: the browser has the modem ring once the page shows monitoring,
# and again once the number is on the block list.
set -euo pipefail
source "$(dirname "$0")/tmux_support.bash"
if ! command -v chromium >/dev/null || ! command -v chromedriver >/dev/null; then echo "no chromium: skipped"; exit 0; fi

port=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
# One RING for each call: the caller ID follows it, and nothing here counts
# the rings.
start_pty_modem 1 --on-signal --number 5550111 --name '<script>window.pwned=1</script>\x1b[31m'
write_config <<'LINES'
LOG ALL CALLS=-1 
LINES
cat >"$WORK/korvel.conf" <<CONF
[ports]
COM1 = "$device"

[line]
ring-source = "words"
caller-id = true
# The one RING's caller ID comes 0.7 s after it: the call ends 2 s after.
ringing-ends-after = 2

[screening]
mode = "block-listed"

[web]
listen = "127.0.0.1:$port"
CONF

start_shell 80 25
run_korvel /G:M
/usr/bin/python3 "$(dirname "$0")/web_browser.py" "http://127.0.0.1:$port/" "$WORK" --history --modem "$PTY_MODEM" \
    ${WEB_SCREENSHOT:+--screenshot "$WEB_SCREENSHOT"} || fail "the page in the browser"
# The first call rang through; the next one, after the page blocked the
# number, was hung up on.
calls() { grep 'from 5550111 ' "$WORK/TOLVERN.LOG" 2>/dev/null; }
called_again() { [ "$(calls | wc -l)" -ge 2 ]; }
wait_until 20 called_again || fail "the number blocked on the page did not call again: $(cat "$WORK/TOLVERN.LOG")"
calls | sed -n 1p | grep -q ') blocked' && fail "the first call was blocked: $(cat "$WORK/TOLVERN.LOG")"
calls | sed -n 2p | grep -q ') blocked' ||
    fail "the next call from the number blocked on the page was not blocked: $(cat "$WORK/TOLVERN.LOG")"
tm send-keys -t e2e M-q
wait_for 'M A I N   M E N U' 10 || fail "Alt+Q did not leave monitoring"
tm send-keys -t e2e d
wait_for '^EXIT=0' 15 || fail "Return to DOS did not end with exit code 0"
echo "ok"
