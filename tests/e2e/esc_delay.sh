#!/usr/bin/env bash
# ESCDELAY sets how long a lone Esc waits for the rest of a key: with
# ESCDELAY=1000 an Esc and a q typed 0.3 s apart, as a slow remote link may
# deliver Alt+Q, are still Alt+Q and leave monitoring.
set -euo pipefail
source "$(dirname "$0")/tmux_support.bash"

source_dir=$(cd "$(dirname "$0")/../.." && pwd)
line="$source_dir/docs/demo-line.scn"
"$source_dir/tools/scenario-files" "$line" "$WORK"
# The demo's actions start two minutes from now, and forwarding is off (else
# monitoring would dial the exchange's cancel code as it starts), so that
# monitoring is not busy dialling when the keys come, whatever the time of day.
"$source_dir/tools/demo-config" "$WORK/TOLVERN.CFG"
sed -i 's/^FORWARDING=-1 \r$/FORWARDING= 0 \r/' "$WORK/TOLVERN.CFG"
grep -q $'^FORWARDING= 0 \r$' "$WORK/TOLVERN.CFG" || fail "forwarding was not switched off in TOLVERN.CFG"

start_shell 80 25

run_korvel ESCDELAY=1000 "KORVEL_COM1=sim:$line" /G:M
wait_for 'M O N I T O R I N G' 15 || fail "/G:M did not start monitoring"
wait_for '│[ap][ 0-9]{2}:[0-9]{2}│' 15 || fail "no clock in the clock box"
tm send-keys -t e2e Escape
sleep 0.3
tm send-keys -t e2e q
wait_for 'M A I N   M E N U' 15 || fail "Esc and q 0.3 s apart were not taken as Alt+Q"
tm send-keys -t e2e d
wait_for '^EXIT=0' 15 || fail "Return to DOS did not end with exit code 0"
echo "ok"
