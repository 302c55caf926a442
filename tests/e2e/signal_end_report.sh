#!/usr/bin/env bash
# What korvel says at the end comes out however a signal ends the run: with
# a broker in korvel.conf that no one listens on, korvel --headless
# monitoring a line, stopped as a service is stopped (SIGTERM), by a hang-up
# (SIGHUP) or an interrupt (SIGINT), says once that the broker was never
# reached, tells the service manager it is stopping, and ends as the
# signal would; the same holds for SIGTERM on the terminal's screen.
set -euo pipefail
source "$(dirname "$0")/tmux_support.bash"

# A port no one listens on: the first free one of a few tried.
port_free() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
for _ in $(seq 20); do
    BROKER_PORT=$((20000 + RANDOM % 40000))
    port_free "$BROKER_PORT" && break
done
printf '[mqtt]\nhost = "127.0.0.1"\nport = %s\n' "$BROKER_PORT" >"$WORK/korvel.conf"
printf 'cadence LL 2.0 4.0\n' >"$WORK/line.scn"

# The service manager's socket: each message korvel sends is a line of
# $WORK/notify.log.
python3 -c '
import socket, sys
s = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
s.bind(sys.argv[1])
with open(sys.argv[2], "a") as log:
    while True:
        log.write(s.recv(4096).decode() + "\n")
        log.flush()
' "$WORK/notify" "$WORK/notify.log" &
NOTIFY_PID=$!
trap 'kill "$NOTIFY_PID" 2>/dev/null || true; cleanup' EXIT
wait_until 10 test -S "$WORK/notify" || fail "the service manager's socket did not appear"

never_reached="^korvel: MQTT: the broker at 127.0.0.1:$BROKER_PORT was never reached"
count() { grep -cE -- "$1" "$2" || true; }

for signal in TERM HUP INT; do
    : >"$WORK/notify.log"
    (cd "$WORK" && exec env NOTIFY_SOCKET="$WORK/notify" KORVEL_COM1="sim:$WORK/line.scn" \
        "$KORVEL" --headless </dev/null >"$WORK/out" 2>"$WORK/stderr") &
    pid=$!
    # The status follows the first pass, after the line state went to the link.
    wait_for_text "$WORK/notify.log" '^STATUS=' 15 || fail "SIG$signal: monitoring did not begin: $(cat "$WORK/stderr")"
    kill -"$signal" "$pid"
    status=0
    wait "$pid" 2>/dev/null || status=$?
    [ "$status" = $((128 + $(kill -l "$signal"))) ] || fail "SIG$signal: exit status $status: $(cat "$WORK/stderr")"
    [ "$(count "$never_reached" "$WORK/stderr")" = 1 ] ||
        fail "SIG$signal: not once that the broker was never reached: $(cat "$WORK/stderr")"
    holds "$WORK/notify.log" '^STOPPING=1' || fail "SIG$signal: no STOPPING=1: $(cat "$WORK/notify.log")"
done

# On the terminal, the screen gives the terminal back first.
: >"$WORK/notify.log"
start_shell 80 25
run_korvel "NOTIFY_SOCKET=$WORK/notify" "KORVEL_COM1=sim:$WORK/line.scn" /G:M "2>$WORK/stderr"
wait_for 'M O N I T O R I N G' 15 || fail "/G:M did not start monitoring"
wait_for_text "$WORK/notify.log" '^STATUS=' 15 || fail "on the terminal: no first pass: $(cat "$WORK/stderr")"
kill -TERM "$(korvel_pid)"
wait_for '^EXIT=143' 10 || fail "SIGTERM did not end korvel on the terminal"
[ "$(count "$never_reached" "$WORK/stderr")" = 1 ] ||
    fail "on the terminal: not once that the broker was never reached: $(cat "$WORK/stderr")"
echo "ok"
