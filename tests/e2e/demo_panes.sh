#!/usr/bin/env bash
# The demo in a terminal large enough for two panes: the program on the
# left, and on the right what the simulated line and the call log see, as
# it happens. Leaving the program ends both, and the demo's scratch
# directory is removed.
set -euo pipefail
source "$(dirname "$0")/tmux_support.bash"

source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build_dir=$(dirname "$KORVEL")
mkdir -p "$WORK/tmp"

start_shell 130 30

tm send-keys -t e2e "TMPDIR=$WORK/tmp $source_dir/tools/demo $build_dir /G:M; echo DEMO-EXIT=\$?" Enter
wait_for 'M O N I T O R I N G' 15 || fail "the demo did not start monitoring"
wait_for 'The line and the call log' 10 || fail "no follow pane beside the program"
# Monitoring resets the modem first: the pane shows the commands as they go.
wait_for '│.*sent ATZ' 15 || fail "the follow pane did not show the modem reset"
screen | grep -q '│ *►   M O N I T O R I N G   ◄' || fail "the program is not in its own 80 columns"
tm send-keys -t e2e M-q
wait_for 'M A I N   M E N U' 15 || fail "Alt+Q did not return to the main menu"
tm send-keys -t e2e d
wait_for '^DEMO-EXIT=0' 15 || fail "the demo did not end when the program did"
[ -z "$(ls -A "$WORK/tmp")" ] || fail "the demo's scratch directory was left: $(ls "$WORK/tmp")"
echo "ok"
