#!/usr/bin/env bash
# korvel /INTRO on a real terminal: the show appears on the alternate
# screen, a key ends it, the main menu follows, D returns to the shell,
# and the shell's screen is back after the exit. The key is pressed on the
# first page: a program that takes keys only at the last page ("Press any
# key to Continue") gets one more there.
set -euo pipefail
source "$(dirname "$0")/tmux_support.bash"

start_shell 80 25
tm send-keys -t e2e "echo SHELL-SCREEN-BEFORE" Enter
wait_for '^SHELL-SCREEN-BEFORE' 5 || fail "the marker line did not appear"

run_korvel /INTRO
wait_for 'P R E S E N T I N G' 15 || fail "the introduction did not appear"
screen | grep -q '┌──────' || fail "no frame drawn in box characters"
screen | grep -q 'SHELL-SCREEN-BEFORE' && fail "the shell screen is still showing under the introduction"
tm capture-pane -e -p -t e2e | grep -q $'\e\\[[0-9;]*4[0-7]m' || fail "no background colour"

tm send-keys -t e2e x
wait_for 'M A I N   M E N U|Press any key to Continue' 90 || fail "the introduction did not come to its last window"
if shows 'Press any key to Continue'; then tm send-keys -t e2e x; fi
wait_gone 'Press any key to Continue|P R E S E N T I N G' 15 || fail "a key did not end the introduction"

# The main menu follows; D returns to the shell.
wait_for 'M A I N   M E N U' 15 || fail "the main menu did not follow the introduction"
wait_for 'Press High-Lighted Key' 15 || fail "the main menu prompt did not appear"
tm send-keys -t e2e d
wait_for '^EXIT=0' 15 || fail "Return to DOS did not end with exit code 0"
screen | grep -q '^SHELL-SCREEN-BEFORE' || fail "the shell screen was not put back"
screen | grep -qE '[┌│└]' && fail "the program's screen is left on the terminal"
tm send-keys -t e2e "stty -a | tr ' ' '\n' | grep -xE -- '-?(icanon|echo)' | tr '\n' ' '; echo" Enter
wait_for '^icanon echo *$' 5 || fail "the terminal modes were not put back"
echo "ok"
