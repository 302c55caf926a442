#!/usr/bin/env bash
# What korvel says at the end comes out however a signal ends the run: with
# a broker in korvel.conf that no one listens on, korvel --headless
# monitoring a line, stopped as a service is stopped (SIGTERM), by a hang-up
# (SIGHUP) or an interrupt (SIGINT), says once that the broker was never
# reached, tells the service manager it is stopping, and ends as the
# signal would; the same holds for SIGTERM on the terminal's screen. The
# four runs go side by side, each with a service manager's socket of its own.
set -euo pipefail
source "$(dirname "$0")/tmux_support.bash"
source "$(dirname "$0")/service_support.bash"

# A port no one listens on: the first free one of a few tried.
port_free() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
for _ in $(seq 20); do
    BROKER_PORT=$((20000 + RANDOM % 40000))
    port_free "$BROKER_PORT" && break
done
printf '[mqtt]\nhost = "127.0.0.1"\nport = %s\n' "$BROKER_PORT" >"$WORK/korvel.conf"
printf 'cadence LL 2.0 4.0\n' >"$WORK/line.scn"

never_reached="^korvel: MQTT: the broker at 127.0.0.1:$BROKER_PORT was never reached"
signals=(TERM HUP INT)
declare -A run
for signal in "${signals[@]}"; do
    start_notify "$signal.notify"
    start_headless "$WORK/$signal.stderr" NOTIFY_SOCKET="$WORK/$signal.notify" KORVEL_COM1="sim:$WORK/line.scn"
    run[$signal]=$HEADLESS_PID
done
# On the terminal, the screen gives the terminal back first.
start_notify screen.notify
start_shell 80 25
run_korvel "NOTIFY_SOCKET=$WORK/screen.notify" "KORVEL_COM1=sim:$WORK/line.scn" /G:M "2>$WORK/screen.stderr"

for signal in "${signals[@]}"; do
    RUN_STDERR=$WORK/$signal.stderr
    # The status follows the first pass, after the line state went to the link.
    wait_for_text "$WORK/$signal.notify.log" '^STATUS=' 15 ||
        fail "SIG$signal: monitoring did not begin: $(cat "$RUN_STDERR")"
    kill -"$signal" "${run[$signal]}"
    collect_headless "${run[$signal]}"
    [ "$HEADLESS_STATUS" = $((128 + $(kill -l "$signal"))) ] ||
        fail "SIG$signal: exit status $HEADLESS_STATUS: $(cat "$RUN_STDERR")"
    [ "$(count "$never_reached")" = 1 ] ||
        fail "SIG$signal: not once that the broker was never reached: $(cat "$RUN_STDERR")"
    holds "$WORK/$signal.notify.log" '^STOPPING=1' ||
        fail "SIG$signal: no STOPPING=1: $(cat "$WORK/$signal.notify.log")"
done

RUN_STDERR=$WORK/screen.stderr
wait_for 'M O N I T O R I N G' 15 || fail "/G:M did not start monitoring"
wait_for_text "$WORK/screen.notify.log" '^STATUS=' 15 || fail "on the terminal: no first pass: $(cat "$RUN_STDERR")"
kill -TERM "$(korvel_pid)"
wait_for '^EXIT=143' 10 || fail "SIGTERM did not end korvel on the terminal"
[ "$(count "$never_reached")" = 1 ] ||
    fail "on the terminal: not once that the broker was never reached: $(cat "$RUN_STDERR")"
echo "ok"
