#!/usr/bin/env bash
# NCID clients of the real program on a real terminal: korvel.conf's [ncid]
# listens on loopback, COM1 is a simulated line in real time with caller
# ID, and scripted clients (ncid_client.py, which checks every line against
# the protocol's rules) connect once monitoring has begun: one that reads,
# one that never reads, and 48 more, fifty in all. The fifty-first is told
# no and let go. The call's CID: line comes while it still rings (after
# its first ring, before the end of its ringing), to every client that
# reads; monitoring logs the call and shows it as ever; a client that
# connects later and asks for the call log gets the call from the history;
# the end of the program closes every connection.
set -euo pipefail
source "$(dirname "$0")/tmux_support.bash"

CLIENT="$(dirname "$0")/ncid_client.py"
CLIENT_PIDS=()
stop_clients() {
    local p
    for p in "${CLIENT_PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
}
trap 'stop_clients; cleanup' EXIT

# A port nothing listens on, below the machine's range of ephemeral ports,
# where no client's own end of a connection can hold it.
PORT=$(python3 - <<'PY'
import random, socket
low = 32768
try:
    low = int(open("/proc/sys/net/ipv4/ip_local_port_range").read().split()[0])
except OSError:
    pass
first, last = (10000, low - 1) if low > 11000 else (61000, 65535)
for _ in range(50):
    port = random.randint(first, last)
    s = socket.socket()
    try:
        s.bind(("127.0.0.1", port))
        print(port)
        break
    except OSError:
        pass
    finally:
        s.close()
PY
)
[ -n "$PORT" ] || fail "no free port"

# Two rings of a short cadence, the caller ID between them; a star in the
# name, which no field may carry. The server listens once the modem's reset
# is over, five seconds after the port's opening; the clients connect then,
# and the call comes two seconds and a half later.
printf 'cadence LL 0.5 1.0\nat +7.5 call LL 2 from 5551234 "SMITH*JOHN"\n' >"$WORK/line.scn"
write_config <<'LINES'
LOG ALL CALLS=-1 
LL/SS/LS RING1, PAUSE1, RING2, PAUSE2
LL= .5  1  .5  1 
LINES
cat >"$WORK/korvel.conf" <<CONF
[line]
caller-id = true

[ncid]
listen = "127.0.0.1:$PORT"
CONF

start_shell 80 25
run_korvel "KORVEL_COM1=sim:$WORK/line.scn" /G:M "2>$WORK/stderr"
wait_for 'M O N I T O R I N G' 15 || fail "/G:M did not start monitoring"

client() {
    python3 "$CLIENT" "$PORT" "$@" &
    CLIENT_PIDS+=($!)
}
client "$WORK/reader.log" --hello "HELLO: IDENT: client e2e 1.0" --hello "HELLO: CMD: send_log"
client "$WORK/stuck.log" --stuck
client "$WORK/many.log" --connections 48
started() { [ "$(grep -c "^[0-9]* [0-9.]* 300 End of connection startup$" "$1" 2>/dev/null)" = "$2" ]; }
wait_until 10 started "$WORK/reader.log" 1 || fail "the reader's start-up: $(cat "$WORK/reader.log" 2>/dev/null)"
wait_until 10 started "$WORK/many.log" 48 || fail "not all 48 started: $(grep -c ' 300 ' "$WORK/many.log")"
holds "$WORK/stuck.log" '^0 CONNECTED$' || fail "the client that never reads did not connect"
holds "$WORK/reader.log" 'RING' && fail "the call rang before the clients were in: $(cat "$WORK/reader.log")"

startup=$(sed -nE 's/^0 [0-9.]+ //p' "$WORK/reader.log")
expected=$(printf '200 Server: korvel (Ringwarden) %s\n210 API: 1.12 Feature Set 1\n252 Call log empty\n300 End of connection startup' \
    "$("$KORVEL" --version | grep -oE '[0-9]+\.[0-9]{2}' | head -1)")
[ "$startup" = "$expected" ] || fail "the start-up: $startup"

# The fifty-first is told why and let go.
timeout 10 python3 "$CLIENT" "$PORT" "$WORK/extra.log" || fail "the fifty-first was not let go"
holds "$WORK/extra.log" '^0 [0-9.]+ MSG: korvel serves 50 NCID clients at most' || fail "the fifty-first: $(cat "$WORK/extra.log")"
holds "$WORK/extra.log" '^0 CLOSED$' || fail "the fifty-first was not closed"

wait_for_text "$WORK/reader.log" 'RING\*0\*' 30 || fail "the call did not end: $(cat "$WORK/reader.log")"
cid='CID: \*DATE\*[0-9]{8}\*TIME\*[0-9]{4}\*LINE\*-\*NMBR\*5551234\*MESG\*NONE\*NAME\*SMITH-JOHN\*$'
holds "$WORK/reader.log" "$cid" || fail "no CID: line: $(cat "$WORK/reader.log")"
# While it rang: after its first ring and before the end of its ringing
# (as a rule between its first two rings, unless the machine is slow).
order=$(grep -E "$cid|RING\*(1|0)\*" "$WORK/reader.log" | sed -E 's/.*(CID|RING\*[0-9]).*/\1/' | tr '\n' ' ')
[ "$order" = "RING*1 CID RING*0 " ] || fail "the order of the call's lines: $order: $(cat "$WORK/reader.log")"
wait_until 5 test "$(grep -cE "^[0-9]+ [0-9.]+ $cid" "$WORK/many.log")" = 48 ||
    fail "not every client got the caller: $(grep -cE "$cid" "$WORK/many.log")"
if grep -h PROBLEM "$WORK"/*.log; then fail "a line broke the protocol's rules"; fi

# A client that connects later and asks for the call log gets the call from
# the history (written on a thread of its own, so it may take a moment),
# once the 48 have gone and there is room.
kill "${CLIENT_PIDS[2]}"
late_has_call() {
    rm -f "$WORK/late.log"
    timeout 2 python3 "$CLIENT" "$PORT" "$WORK/late.log" --hello "HELLO: CMD: send_log" --until-startup || true
    holds "$WORK/late.log" '^0 [0-9.]+ CIDLOG: \*DATE\*[0-9]{8}\*TIME\*[0-9]{4}\*LINE\*-\*NMBR\*5551234\*MESG\*NONE\*NAME\*SMITH-JOHN\*$'
}
wait_until 15 late_has_call || fail "the call log at connect: $(cat "$WORK/late.log")"
late=$(sed -nE 's/^0 [0-9.]+ //p' "$WORK/late.log" | sed -n '3p;$p' | tr '\n' '|')
[ "$late" = "254 Start of call log|300 End of connection startup|" ] || fail "the late start-up: $(cat "$WORK/late.log")"
holds "$WORK/late.log" '^0 LEFT$' || fail "the late client did not see its start-up end: $(cat "$WORK/late.log")"
if grep -h PROBLEM "$WORK"/late.log; then fail "a line of the call log broke the protocol's rules"; fi

# Monitoring went on as ever.
wait_for_text "$WORK/TOLVERN.LOG" '^Incoming Call LL 2 rings .* from 5551234 \(SMITH\*JOHN\)' 10 ||
    fail "the call was not logged: $(cat "$WORK/TOLVERN.LOG" 2>/dev/null)"
wait_for 'Last call [0-9]{2}:[0-9]{2}  LL  2 rings' 10 || fail "the monitoring screen does not show the call"

tm send-keys -t e2e M-q
wait_for 'M A I N   M E N U' 20 || fail "Alt+Q did not return to the main menu"
tm send-keys -t e2e d
wait_for '^EXIT=0' 15 || fail "Return to DOS did not end with exit code 0"
wait_for_text "$WORK/reader.log" '^0 CLOSED$' 5 || fail "the end did not close the reader's connection"
# The end says what the server could not do, and nothing else.
[ "$(cat "$WORK/stderr")" = "korvel: NCID: 1 client was turned away: 50 were served already" ] ||
    fail "korvel's standard error: $(cat "$WORK/stderr")"
echo "ok"
