#!/usr/bin/env bash
# korvel --headless says what happens on standard error as it happens, one
# line each with the journal's priority (standard error is taken for the
# journal, as JOURNAL_STREAM names it), each within two seconds of its
# cause: a broker that is not there (a warning), then its return once it
# takes korvel's next attempt (a notice); a call, as its log line (a
# notice), and the call command that could not be started for it (a
# warning); a modem pulled out, with its device and the system's reason,
# then its return at the first look for it that finds it (the port is
# looked for every two seconds); and the service manager hears STOPPING=1
# at SIGTERM, and at an orderly end. The modem is a pseudo-terminal behind
# a link of the test's own, which is removed and made again as a USB
# modem's name goes and comes.
set -euo pipefail
source "$(dirname "$0")/tmux_support.bash"
source "$(dirname "$0")/mqtt_support.bash"

MODEM_PIDS=()
KORVEL_RUN=
NOTIFY_PID=
end_all() {
    local p
    if [ -n "$KORVEL_RUN" ]; then kill -KILL "$KORVEL_RUN" 2>/dev/null || true; fi
    # The program first, then its modems, as start_pty_modem does.
    for p in "${MODEM_PIDS[@]}" $NOTIFY_PID; do kill "$p" 2>/dev/null || true; done
    mqtt_cleanup
    cleanup
}
trap end_all EXIT

# A pty modem that calls once korvel has set it up; the link names it.
plug_modem() {
    rm -f "$WORK/device"
    python3 "$(dirname "$0")/pty_modem.py" "$WORK/device" "$WORK/heard" 3 &
    MODEM_PIDS+=($!)
    wait_until 10 test -s "$WORK/device" || fail "the pty modem did not start"
    ln -sfn "$(cat "$WORK/device")" "$WORK/modem"
}
unplug_modem() {
    rm -f "$WORK/modem"
    kill "${MODEM_PIDS[-1]}"
    wait "${MODEM_PIDS[-1]}" 2>/dev/null || true
}

# The service manager's socket: each message korvel sends is a line of notify.log.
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
wait_until 10 test -S "$WORK/notify" || fail "the service manager's socket did not appear"

plug_modem
make_broker
write_config <<'LINES'
LOG ALL CALLS=-1 
LINES
cat >"$WORK/korvel.conf" <<CONF
[ports]
COM1 = "$WORK/modem"
[line]
ring-source = "words"
caller-id = true
ringing-ends-after = 3
[call-command]
command = "$WORK/no-such-command"
[mqtt]
host = "127.0.0.1"
port = $BROKER_PORT
CONF

: >"$WORK/stderr"
journal=$(stat -c '%d:%i' "$WORK/stderr")
(cd "$WORK" && exec env NOTIFY_SOCKET="$WORK/notify" JOURNAL_STREAM="$journal" KORVEL_CONF="$WORK/korvel.conf" \
    "$KORVEL" --headless </dev/null >"$WORK/out" 2>>"$WORK/stderr") &
KORVEL_RUN=$!

said() { holds "$WORK/stderr" "$1"; }
# within SECONDS PATTERN WHAT: the line comes within that many seconds of now.
within() { wait_until "$1" said "$2" || fail "$3 was not said within $1 s: $(cat "$WORK/stderr")"; }

broker="127\.0\.0\.1:$BROKER_PORT"
wait_for_text "$WORK/notify.log" '^READY=1' 15 || fail "monitoring did not begin: $(cat "$WORK/stderr")"
within 2 "^<4>korvel: MQTT: the broker at $broker cannot be reached \(Connection refused\); trying again$" \
    "a broker that is not there"

# Started, the broker takes korvel's next attempt: then the return.
start_broker
connected() { grep -q 'New client connected .* as korvel-' "$WORK/broker.log" 2>/dev/null; }
wait_until 10 connected || fail "korvel did not connect to the broker: $(cat "$WORK/broker.log")"
within 2 "^<5>korvel: MQTT: connected to the broker at $broker again$" "the broker's return"

# The call: its log line, the same text (its minute may be the next one:
# the log takes the time it writes at), then the command not started.
wait_for_text "$WORK/TOLVERN.LOG" '^Incoming Call' 30 || fail "the call was not logged"
logged=$(head -n 1 "$WORK/TOLVERN.LOG" | tr -d '\r')
[[ $logged == *"from 5551234 (SMITH JOHN)" ]] || fail "the call was logged without its caller: $logged"
minute() { sed -E 's/ at [0-9]{2}:[0-9]{2} / at HH:MM /'; }
call_said() { grep '^<5>korvel: Incoming Call' "$WORK/stderr" | minute | grep -qFx "<5>korvel: $(minute <<<"$logged")"; }
wait_until 2 call_said || fail "the call's line was not said within 2 s: $(cat "$WORK/stderr")"
within 2 "^<4>korvel: the call command $WORK/no-such-command \($WORK/korvel.conf:8\) could not be started: No such file or directory$" \
    "the call command that could not be started"
call_line=$(grep -n 'Incoming Call' "$WORK/stderr" | head -n 1 | cut -d: -f1)
command_line=$(grep -n 'could not be started' "$WORK/stderr" | head -n 1 | cut -d: -f1)
[ "$call_line" -lt "$command_line" ] || fail "the command's failure came before its call: $(cat "$WORK/stderr")"

# Pulled out while monitoring, and plugged in again.
unplug_modem
within 2 "^<4>korvel: COM 1 not found \(COM1 is $WORK/modem: the device (hung up|went away \(.+\))\); looking for it every 2 seconds$" \
    "the modem pulled out"
wait_for_text "$WORK/notify.log" '^STATUS=COM 1 not found: waiting for it$' 2 || fail "the status does not say it"
plug_modem
within 4 "^<5>korvel: COM 1 is back: $WORK/modem$" "the modem plugged in again"
# Monitoring begun again resets the log (its setting): the journal has both calls.
two_calls() { [ "$(grep -c '^<5>korvel: Incoming Call' "$WORK/stderr")" = 2 ]; }
wait_until 20 two_calls || fail "no call after the modem came back: $(cat "$WORK/stderr")"

# SIGTERM: the service manager hears of the stop at once.
: >"$WORK/notify.log"
kill -TERM "$KORVEL_RUN"
wait_for_text "$WORK/notify.log" '^STOPPING=1$' 2 || fail "no STOPPING=1 within 2 s of SIGTERM"
status=0
wait "$KORVEL_RUN" 2>/dev/null || status=$?
KORVEL_RUN=
[ "$status" = 143 ] || fail "SIGTERM ended korvel with $status: $(cat "$WORK/stderr")"
# Every line was said once, as it happened, each call's twice (two calls),
# and the end adds what the call command missed; every one with its priority.
count() { grep -cE -- "$1" "$WORK/stderr" || true; }
for said in "1 cannot be reached" "1 connected to the broker" "1 COM 1 not found" "1 COM 1 is back" \
    "2 Incoming Call" "2 could not be started: No such" "1 could not be started for 2 calls"; do
    [ "$(count "${said#* }")" = "${said%% *}" ] || fail "not ${said%% *} \"${said#* }\": $(cat "$WORK/stderr")"
done
[ "$(count '^<[0-7]>')" = "$(wc -l <"$WORK/stderr")" ] || fail "a line without its priority: $(cat "$WORK/stderr")"
grep -q 'never reached' "$WORK/stderr" && fail "a broker reached was said never reached: $(cat "$WORK/stderr")"

# An orderly end (an LL call ends the run by /AA:LL): STOPPING=1 too.
: >"$WORK/notify.log"
printf 'cadence LL 2.0 4.0\nat +3 call LL 2\n' >"$WORK/line.scn"
: >"$WORK/empty.conf"
status=0
(cd "$WORK" && exec env NOTIFY_SOCKET="$WORK/notify" KORVEL_CONF="$WORK/empty.conf" KORVEL_COM1="sim:$WORK/line.scn" \
    timeout 60 "$KORVEL" --headless /AA:LL </dev/null >"$WORK/out" 2>"$WORK/stderr") || status=$?
[ "$status" = 251 ] || fail "the LL call ended korvel with $status: $(cat "$WORK/stderr")"
holds "$WORK/notify.log" '^STOPPING=1$' || fail "no STOPPING=1 at an orderly end: $(cat "$WORK/notify.log")"
echo "ok"
