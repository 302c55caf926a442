#!/usr/bin/env bash
# Malformed requests to the web page (tests/e2e/web_bad_input.py) while
# korvel monitors a simulated line: the page refuses each (one whose body
# is too long once its time is up) and still answers afterwards, and a call
# that comes meanwhile is logged.
set -euo pipefail
source "$(dirname "$0")/tmux_support.bash"
source "$(dirname "$0")/web_bad_input.bash"

start_web_monitoring "$CALL_MEANWHILE"
bad_input malformed
call_logged
leave_monitoring
echo "ok"
