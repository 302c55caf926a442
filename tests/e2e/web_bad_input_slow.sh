#!/usr/bin/env bash
# Slow clients of the web page (tests/e2e/web_bad_input.py), each sending a
# byte a second, while korvel monitors a simulated line: the page cuts them
# off once a request's time is up and still answers afterwards, and a call
# that comes meanwhile is logged.
set -euo pipefail
source "$(dirname "$0")/tmux_support.bash"
source "$(dirname "$0")/web_bad_input.bash"

start_web_monitoring "$CALL_MEANWHILE"
bad_input slow_clients
call_logged
leave_monitoring
echo "ok"
