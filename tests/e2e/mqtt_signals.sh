#!/usr/bin/env bash
# korvel ended by a signal while it monitors with a broker: SIGTERM, and
# then SIGKILL on a second run, each leave the status "offline" (retained)
# to the broker's will, after the "online" of the start.
set -euo pipefail
source "$(dirname "$0")/tmux_support.bash"
source "$(dirname "$0")/mqtt_support.bash"

printf 'cadence LL 2.0 4.0\n' >"$WORK/line.scn"
make_broker
start_broker
start_sub
write_korvel_conf </dev/null

start_shell 80 25
for signal in TERM KILL; do
    : >"$WORK/sub.log"
    run_korvel -m "END_$signal" "KORVEL_COM1=sim:$WORK/line.scn" /G:M
    wait_for 'M O N I T O R I N G' 15 || fail "/G:M did not start monitoring"
    wait_for_message '^korvel/status online$' 10 || fail "no status online before SIG$signal: $(cat "$WORK/sub.log")"
    kill -"$signal" "$(korvel_pid)"
    wait_for "^END_$signal=" 10 || fail "SIG$signal did not end korvel"
    wait_for_message '^korvel/status offline$' 10 || fail "no status offline after SIG$signal: $(cat "$WORK/sub.log")"
    # Retained: a client that comes later is told so too.
    [ "$(mosquitto_sub -h 127.0.0.1 -p "$BROKER_PORT" -t korvel/status -C 1 -W 5)" = offline ] ||
        fail "the retained status after SIG$signal is not offline"
    tm send-keys -t e2e clear Enter
done
echo "ok"
