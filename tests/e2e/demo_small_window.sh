#!/usr/bin/env bash
# The demo in a window of 80 x 24, the size most terminals open with: it
# runs in an 80 x 25 tmux window of its own, so the program's screen shows
# instead of the request to enlarge the window, and its keys work.
set -euo pipefail
source "$(dirname "$0")/tmux_support.bash"

source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build_dir=$(dirname "$KORVEL")
mkdir -p "$WORK/tmp"

start_shell 80 24

tm send-keys -t e2e "TMPDIR=$WORK/tmp $source_dir/tools/demo $build_dir /G:M; echo DEMO-EXIT=\$?" Enter
wait_for 'M O N I T O R I N G' 15 || fail "the demo did not show monitoring in an 80 x 24 window"
screen | grep -q 'Please enlarge' && fail "the demo asks for a larger window"
tm send-keys -t e2e M-q
wait_for 'M A I N   M E N U' 15 || fail "Alt+Q did not return to the main menu"
tm send-keys -t e2e d
wait_for '^DEMO-EXIT=0' 15 || fail "the demo did not end when the program did"
[ -z "$(ls -A "$WORK/tmp")" ] || fail "the demo's scratch directory was left: $(ls "$WORK/tmp")"
echo "ok"
