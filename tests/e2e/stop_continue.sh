#!/usr/bin/env bash
# SIGTSTP sent from outside: the shell's screen and terminal modes come back
# while the program is stopped, and fg brings the program's screen back as it
# was; the program then goes on as before.
set -euo pipefail
source "$(dirname "$0")/tmux_support.bash"

start_shell 80 25
past_first_start

run_korvel
wait_for 'Press High-Lighted Key' 15 || fail "the main menu did not appear"
kill -TSTP "$(korvel_pid)"
wait_for 'Stopped' 10 || fail "the shell did not see the program stop"
screen | grep -qE '[┌│└]' && fail "the program's screen stayed on the terminal while it was stopped"
tm send-keys -t e2e "stty -a | tr ' ' '\n' | grep -xE -- '-?(icanon|echo)' | tr '\n' ' '; echo" Enter
wait_for '^icanon echo *$' 5 || fail "the terminal modes were not put back for the stop"

tm send-keys -t e2e fg Enter
wait_for 'M A I N   M E N U' 10 || fail "fg did not bring the main menu back"
wait_for 'Press High-Lighted Key' 5 || fail "the menu was not drawn in full"
tm send-keys -t e2e d
wait_gone 'M A I N   M E N U' 15 || fail "the program did not take D after going on"
wait_until 5 gone "$(korvel_pid)" || fail "the program did not end"
tm send-keys -t e2e "clear; stty -a | tr ' ' '\n' | grep -xE -- '-?(icanon|echo)' | tr '\n' ' '; echo" Enter
wait_for '^icanon echo *$' 5 || fail "the terminal modes were not put back at the end"
screen | grep -qE '[┌│└]' && fail "the program's screen is left on the terminal"
echo "ok"
