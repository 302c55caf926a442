#!/usr/bin/env bash
# A COM port whose device cannot be had: the program shows its banner and
# goes back to the main menu as ever, and when it ends, standard error says
# why, with the device's path.
set -euo pipefail
source "$(dirname "$0")/tmux_support.bash"

start_shell 100 25
past_first_start

device="$WORK/ttyUSB9"
run_korvel KORVEL_COM1=$device /G:M
wait_for 'COM 1 not found - \[KEY\]' 15 || fail "no banner for the missing port"
screen | grep -q 'korvel:' && fail "the reason was written over the program's screen"
tm send-keys -t e2e x
wait_for 'Press High-Lighted Key' 15 || fail "a key did not lead back to the main menu"
tm send-keys -t e2e d
wait_for '^EXIT=0' 15 || fail "Return to DOS did not end with exit code 0"
wait_for "^korvel: COM1 is $device: no such device\$" 5 || fail "the reason was not written at the end"
echo "ok"
