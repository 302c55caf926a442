#!/usr/bin/env bash
# The mouse on a real terminal, through xterm mouse reports: a click on
# Begin Monitoring starts monitoring (with no modem on COM1 the banner
# shows, and a key leads back to the menu), a click on Return To DOS ends
# the program with 0 and the shell screen is back.
set -euo pipefail
source "$(dirname "$0")/tmux_support.bash"

start_shell 80 25
tm send-keys -t e2e "echo SHELL-SCREEN-BEFORE" Enter
wait_for '^SHELL-SCREEN-BEFORE' 5 || fail "the marker line did not appear"
past_first_start

tm send-keys -t e2e "clear" Enter
tm send-keys -t e2e "echo SHELL-SCREEN-BEFORE" Enter
wait_for '^SHELL-SCREEN-BEFORE' 5 || fail "the marker line did not appear"
run_korvel KORVEL_COM1=/nonexistent/modem
wait_for 'Click on Button with Mouse' 15 || fail "the menu did not offer the mouse"
click 13 40
wait_for 'COM 1 not found' 15 || fail "a click on Begin Monitoring did not start monitoring"
tm send-keys -t e2e x
wait_for 'M A I N   M E N U' 10 || fail "a key after the banner did not lead back to the menu"
wait_for 'Click on Button with Mouse' 10 || fail "the menu did not come back"
click 18 40
wait_for '^EXIT=0' 15 || fail "a click on Return To DOS did not end the program with 0"
screen | grep -q '^SHELL-SCREEN-BEFORE' || fail "the shell screen was not put back"
echo "ok"
