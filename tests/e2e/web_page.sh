#!/usr/bin/env bash
# The web page in a real browser (tests/e2e/web_browser.py, headless
# Chromium): korvel monitors a simulated line in real time with the page on
# the loopback and screening on; a call from a caller whose name is markup
# and escape sequences shows at once, as text, and is blocked from the page;
# the next call from it is blocked.
set -euo pipefail
source "$(dirname "$0")/tmux_support.bash"
if ! command -v chromium >/dev/null || ! command -v chromedriver >/dev/null; then echo "no chromium: skipped"; exit 0; fi

port=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
# The same number calls again once the page has blocked it.
printf 'modem COM1 no-ri\ncadence LL 0.5 1.0\nat +12 call LL 2 from 5550111 "<script>window.pwned=1</script>\x1b[31m"\nat +30 call LL 2 from 5550111 "AGAIN"\n' \
    >"$WORK/line.scn"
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
/usr/bin/python3 "$(dirname "$0")/web_browser.py" "http://127.0.0.1:$port/" "$WORK" --history ${WEB_SCREENSHOT:+--screenshot "$WEB_SCREENSHOT"} ||
    fail "the page in the browser"
wait_for_text "$WORK/TOLVERN.LOG" 'from 5550111 \(AGAIN\) blocked' 40 ||
    fail "the next call from the number blocked on the page was not blocked: $(cat "$WORK/TOLVERN.LOG")"
tm send-keys -t e2e M-q
wait_for 'M A I N   M E N U' 10 || fail "Alt+Q did not leave monitoring"
tm send-keys -t e2e d
wait_for '^EXIT=0' 15 || fail "Return to DOS did not end with exit code 0"
echo "ok"
