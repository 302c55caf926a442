#!/usr/bin/env bash
# The demo on a real terminal: korvel with COM1 on the demo line in real
# time and the demo's configuration. /G:M starts monitoring, Alt+Q leaves it
# for the main menu, M starts it again, the first call rings, is classified
# and logged, and D returns to the shell.
set -euo pipefail
source "$(dirname "$0")/tmux_support.bash"

source_dir=$(cd "$(dirname "$0")/../.." && pwd)
line="$source_dir/docs/demo-line.scn"
"$source_dir/tools/scenario-files" "$line" "$WORK"
# The demo's actions start two minutes from now, after the first call.
"$source_dir/tools/demo-config" "$WORK/TOLVERN.CFG"

start_shell 80 25
past_first_start

run_korvel KORVEL_COM1=sim:$line /G:M
wait_for 'M O N I T O R I N G' 15 || fail "/G:M did not start monitoring"
wait_for '│[ap][ 0-9]{2}:[0-9]{2}│' 15 || fail "no clock in the clock box"
tm send-keys -t e2e M-q
wait_for 'M A I N   M E N U' 15 || fail "Alt+Q did not return to the main menu"
tm send-keys -t e2e m
wait_for 'M O N I T O R I N G' 15 || fail "M did not start monitoring again"
# The first call comes about 13 s after the port opens and rings twice (12 s);
# wait up to 90 s for its line, so a loaded machine does not fail the test.
wait_for 'M O N I T O R I N G' 5
wait_for_text "$WORK/DEMO.LOG" 'Incoming Call LL 2 rings' 90 || fail "the first call was not logged as LL with 2 rings"
tm send-keys -t e2e M-q
wait_for 'M A I N   M E N U' 15 || fail "Alt+Q did not return to the main menu"
tm send-keys -t e2e d
wait_for '^EXIT=0' 15 || fail "Return to DOS did not end with exit code 0"
echo "ok"
