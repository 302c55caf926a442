#!/usr/bin/env bash
# A window smaller than 80 x 25 gets a one-line request and no garbage; keys
# typed meanwhile are not acted on (here one would end the introduction); the
# program goes on when the window grows. A signal ends it with the terminal
# put back.
set -euo pipefail
source "$(dirname "$0")/tmux_support.bash"

start_shell 60 20
run_korvel /INTRO
wait_for 'Please enlarge the window to 80 x 25 \(it is 60 x 20\)' 10 || fail "no request for a larger window"
[ "$(screen | grep -c '[^ ]')" = 1 ] || fail "more than the one-line request is on the screen"
tm send-keys -t e2e x
sleep 0.5

tm resize-window -t e2e -x 80 -y 25
wait_for 'P R E S E N T I N G' 15 || fail "the introduction did not appear once the window was large enough"
wait_gone 'Please enlarge' 2 || fail "the request stayed on the screen"

kill -TERM "$(korvel_pid)"
wait_for '^EXIT=143' 10 || fail "SIGTERM did not end the program"
# (tmux itself keeps some rows of an alternate screen that grew, so the
# screen is not compared here; intro.sh checks it after an ordinary exit.)
tm send-keys -t e2e "stty -a | tr ' ' '\n' | grep -xE -- '-?(icanon|echo)' | tr '\n' ' '; echo" Enter
wait_for '^icanon echo *$' 5 || fail "the terminal modes were not put back after the signal"
echo "ok"
