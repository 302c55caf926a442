#!/usr/bin/env bash
# korvel --headless says what becomes of its broker on standard error as it
# happens, one line each with the journal's priority (standard error is
# taken for the journal, as JOURNAL_STREAM names it), each within two
# seconds of its cause: a broker that is not there (a warning), then its
# return once it takes korvel's next attempt (a notice). At SIGTERM the
# service manager hears STOPPING=1 at once and korvel ends as the signal
# would; every line was said once, none of a broker never reached. The line
# is a simulated one with no call.
set -euo pipefail
source "$(dirname "$0")/tmux_support.bash"
source "$(dirname "$0")/mqtt_support.bash"
source "$(dirname "$0")/service_support.bash"

start_notify notify
make_broker
printf 'cadence LL 2.0 4.0\n' >"$WORK/line.scn"
cat >"$WORK/korvel.conf" <<CONF
[ports]
COM1 = "sim:$WORK/line.scn"
[mqtt]
host = "127.0.0.1"
port = $BROKER_PORT
CONF

RUN_STDERR=$WORK/stderr
start_headless -j "$RUN_STDERR" NOTIFY_SOCKET="$WORK/notify" KORVEL_CONF="$WORK/korvel.conf"
run=$HEADLESS_PID

broker="127\.0\.0\.1:$BROKER_PORT"
wait_for_text "$WORK/notify.log" '^READY=1' 15 || fail "monitoring did not begin: $(cat "$RUN_STDERR")"
within 2 "^<4>korvel: MQTT: the broker at $broker cannot be reached \(Connection refused\); trying again$" \
    "a broker that is not there"

# Started, the broker takes korvel's next attempt: then the return.
start_broker
connected() { grep -q 'New client connected .* as korvel-' "$WORK/broker.log" 2>/dev/null; }
wait_until 10 connected || fail "korvel did not connect to the broker: $(cat "$WORK/broker.log")"
within 2 "^<5>korvel: MQTT: connected to the broker at $broker again$" "the broker's return"

stop_as_a_service "$WORK/notify.log" "$run"
times_said "1 cannot be reached" "1 connected to the broker"
all_with_priority
grep -q 'never reached' "$RUN_STDERR" && fail "a broker reached was said never reached: $(cat "$RUN_STDERR")"
echo "ok"
