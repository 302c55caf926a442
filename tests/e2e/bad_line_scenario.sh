#!/usr/bin/env bash
# KORVEL_COMn=sim:FILE naming a scenario that cannot be read (a bad line, or
# no file at all): the message is written on the error output before the
# screen starts, so it stays on the terminal, and the program ends with 1
# by itself instead of waiting on a screen that hides the message.
set -euo pipefail
source "$(dirname "$0")/tmux_support.bash"

printf 'cadence US 2 4\nat +inf call US 1\n' >"$WORK/bad.scn"
start_shell 80 25
cases=("COM1=sim:bad.scn|line 2: bad time \"+inf\"" "COM3=sim:none.scn|cannot be read: No such file or directory")
for entry in "${cases[@]}"; do
    setting=${entry%%|*} message=${entry#*|}
    marker=${setting%%=*}
    tm send-keys -t e2e clear Enter
    run_korvel -m "EXIT-$marker" "KORVEL_$setting"
    wait_for "^EXIT-$marker=" 10 || fail "KORVEL_$setting: the program did not end by itself"
    screen | grep -q "^EXIT-$marker=1\$" || fail "KORVEL_$setting: exit status is not 1"
    screen | grep -qF "korvel: KORVEL_$setting: $message" || fail "KORVEL_$setting: the message is not on the terminal"
done
echo "ok"
