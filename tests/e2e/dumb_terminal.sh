#!/usr/bin/env bash
# A terminal that cannot place the cursor (TERM=dumb), or whose type has no
# description, gets a one-line message and exit status 1 at once, as with no
# terminal at all, instead of a program running blind on a blank screen.
set -euo pipefail
source "$(dirname "$0")/tmux_support.bash"

start_shell 80 25
for type in dumb no-such-terminal-type; do
    # The marker names the type, so the previous run's line is never taken for this one's.
    tm send-keys -t e2e clear Enter
    run_korvel -m "EXIT-$type" "TERM=$type"
    wait_for "^EXIT-$type=" 10 || fail "TERM=$type: the program did not end by itself"
    screen | grep -q "^EXIT-$type=1\$" || fail "TERM=$type: exit status is not 1"
    screen | grep -q "^korvel: the terminal type \"$type\" " || fail "TERM=$type: no message"
    [ "$(screen | grep -c '^korvel:')" = 1 ] || fail "TERM=$type: more than one line of message"
done
tm send-keys -t e2e "clear; stty -a | tr ' ' '\n' | grep -xE -- '-?(icanon|echo)' | tr '\n' ' '; echo" Enter
wait_for '^icanon echo *$' 5 || fail "the terminal modes were changed"
echo "ok"
