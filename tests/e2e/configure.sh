#!/usr/bin/env bash
# The configuration menu on a real terminal: two items changed by key (the
# port and logging all calls), one by a mouse click (forwarding), then
# Save & Exit; the file on disk holds the three changes in its 66 lines.
set -euo pipefail
source "$(dirname "$0")/tmux_support.bash"

line() { sed -n "$1p" "$WORK/TOLVERN.CFG" | tr -d '\r'; }

start_shell 80 25
past_first_start

tm send-keys -t e2e "clear" Enter
run_korvel KORVEL_COM1=/nonexistent/modem
wait_for 'Click on Button with Mouse' 15 || fail "the menu did not come up"
tm send-keys -t e2e C
wait_for 'Configuration Menu' 10 || fail "Configure did not lead to the configuration menu"
tm send-keys -t e2e 1
wait_for 'Com Port : 2' 5 || fail "item 1 did not step the port"
tm send-keys -t e2e 4
wait_for 'Log All Calls : Y' 5 || fail "item 4 did not switch on logging all calls"
click 13 30
wait_for 'Forwarding : Y' 5 || fail "a click on the forwarding line did not switch it on"
tm send-keys -t e2e 0
wait_for 'M A I N   M E N U' 10 || fail "Save & Exit did not lead back to the main menu"
tm send-keys -t e2e D
wait_for '^EXIT=0' 15 || fail "Return to DOS did not end the program with 0"

[ -f "$WORK/TOLVERN.CFG" ] || fail "no TOLVERN.CFG was written"
[ "$(wc -l < "$WORK/TOLVERN.CFG")" -eq 66 ] || fail "the file does not hold 66 lines"
[ "$(grep -c $'\r$' "$WORK/TOLVERN.CFG")" -eq 66 ] || fail "not every line ends in CR LF"
[ "$(line 1)" = "COMPORT= 2 " ] || fail "line 1 is '$(line 1)'"
[ "$(line 5)" = "LOG ALL CALLS=-1 " ] || fail "line 5 is '$(line 5)'"
[ "$(line 8)" = "FORWARDING=-1 " ] || fail "line 8 is '$(line 8)'"
echo "ok"
