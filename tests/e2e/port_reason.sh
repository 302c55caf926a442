#!/usr/bin/env bash
# A COM port whose device cannot be had: the program shows its banner and
# goes back to the main menu as ever, and when it ends, standard error says
# why, with the device's path. A device that is there but cannot be used
# has its reason on the screen too, below the banner.
set -euo pipefail
source "$(dirname "$0")/tmux_support.bash"

start_shell 100 25

device="$WORK/ttyUSB9"
run_korvel "KORVEL_COM1=$device" /G:M
wait_for 'COM 1 not found - \[KEY\]' 15 || fail "no banner for the missing port"
screen | grep -q 'korvel:' && fail "the reason was written over the program's screen"
tm send-keys -t e2e x
wait_for 'Press High-Lighted Key' 15 || fail "a key did not lead back to the main menu"
tm send-keys -t e2e d
wait_for '^EXIT=0' 15 || fail "Return to DOS did not end with exit code 0"
wait_for "^korvel: COM1 is $device: no such device\$" 5 || fail "the reason was not written at the end"

: > "$WORK/plain-file"
tm send-keys -t e2e "clear; KORVEL_COM1=$WORK/plain-file $KORVEL /G:M; echo EXIT=\$?" Enter
wait_for "^COM1 is $WORK/plain-file: not a serial device\$" 15 || fail "the reason is not on the screen"
screen | tail -n 2 | head -n 1 | grep -q 'COM 1 not found - \[KEY\]' || fail "the reason is not on the row below the banner"
tm send-keys -t e2e x
wait_for 'Press High-Lighted Key' 15 || fail "a key did not lead back to the main menu"
tm send-keys -t e2e d
wait_for '^EXIT=0' 15 || fail "Return to DOS did not end with exit code 0"
echo "ok"
