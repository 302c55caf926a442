#!/usr/bin/env bash
# On the terminal's screen, with standard error on that terminal, what the
# journal would hear as it happens waits for the end instead, so that
# nothing is written over the screen: row 25, where it is free, counts the
# lines waiting ("2 notices: see the end"), and when korvel ends each is
# said once, below the shell's screen, the end's own report not repeating
# them. Here the broker is not there and there is no TOLVERN.CFG.
set -euo pipefail
source "$(dirname "$0")/tmux_support.bash"

port_free() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
for _ in $(seq 20); do
    BROKER_PORT=$((20000 + RANDOM % 40000))
    port_free "$BROKER_PORT" && break
done
printf '[mqtt]\nhost = "127.0.0.1"\nport = %s\n' "$BROKER_PORT" >"$WORK/korvel.conf"
printf 'modem COM1\n' >"$WORK/line.scn"

start_shell 100 30
past_first_start
run_korvel "KORVEL_COM1=sim:$WORK/line.scn" /G:M
wait_for 'M O N I T O R I N G' 15 || fail "/G:M did not start monitoring"
# The defaults were used (noted at the start) and the broker cannot be reached.
wait_for '^ *2 notices: see the end *$' 10 || fail "row 25 does not count the notices"
shows 'korvel:' && fail "a line was written over the screen"
[ "$(screen | sed -n 25p | tr -s ' ')" = " 2 notices: see the end" ] || fail "the count is not on row 25"
# The main menu's last row is free too.
tm send-keys -t e2e M-q
wait_for 'M A I N   M E N U' 15 || fail "Alt+Q did not return to the main menu"
wait_for '^ *2 notices: see the end *$' 5 || fail "the main menu does not count the notices"
tm send-keys -t e2e d
wait_for '^EXIT=0' 15 || fail "Return to DOS did not end with exit code 0"
said() { tm capture-pane -p -J -t e2e -S -50 | grep -cE -- "$1" || true; }
[ "$(said '^korvel: no TOLVERN.CFG in .*: the defaults were used$')" = 1 ] || fail "the defaults' note was not said once"
[ "$(said "^korvel: MQTT: the broker at 127\.0\.0\.1:$BROKER_PORT cannot be reached \(Connection refused\); trying again$")" = 1 ] ||
    fail "the broker away was not said once at the end"
[ "$(said "^korvel: MQTT: the broker at 127\.0\.0\.1:$BROKER_PORT was never reached")" = 1 ] ||
    fail "the end's report did not say the broker was never reached"
echo "ok"
