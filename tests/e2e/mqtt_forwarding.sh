#!/usr/bin/env bash
# Forwarding's state over MQTT on a real terminal, against a real broker:
# FORWARDING's window, open as monitoring starts, first cancels any
# forwarding at the exchange (the state says "O F F"), then dials the first
# set code (the state has the number and the step); SIGTERM there says that
# forwarding was left on. The dialling's own pauses keep the rest some 30 s
# away, which no setting shortens: the state that says "O N" once both set
# codes are dialled, and Alt+F switching forwarding off again, are checked
# on the virtual clock by the scenario tests/scenarios/mqtt_state_changes.scn.
# The rest of the line over the broker: mqtt.sh.
set -euo pipefail
source "$(dirname "$0")/tmux_support.bash"
source "$(dirname "$0")/mqtt_support.bash"

printf 'cadence LL 0.5 1.0\n' >"$WORK/line.scn"
{
    echo 'FORWARDING=-1 '
    echo 'FORWARD SCHEDULE/NUMBERS'
    # A window open now: forwarding is set at the start (the exchange's
    # cancel code, then the set code twice).
    now=$((10#$(date +%H) * 60 + 10#$(date +%M)))
    for day in Sun Mon Tue Wed Thu Fri Sat; do echo "$day= $((now > 0 ? now - 1 : 0))  $((now < 1400 ? now + 30 : 1439)) \"555-0100\""; done
} | write_config
make_broker
start_broker
start_sub
write_korvel_conf </dev/null

start_monitoring
state='^korvel/state \{.*"forwarding":'
cancelling="$state"'\{"on":false,"number":"","kind":"scheduled","shows":"Cancelling any existing\.\.\."\}'
cancelled="$state"'\{"on":false,"number":"","kind":"scheduled","shows":"O F F"\}'
setting="$state"'\{"on":true,"number":"555-0100","kind":"scheduled","shows":"Step 1 Setting to 555-0100"\}'
wait_for_message "$setting" 20 || fail "the state did not say forwarding was being set: $(cat "$WORK/sub.log")"
# The line of sub.log of the first state that matches.
first_line() { grep -nE -m 1 "$1" "$WORK/sub.log" | cut -d: -f1; }
at_cancelling=$(first_line "$cancelling")
[ -n "$at_cancelling" ] || fail "the state did not say forwarding was being cancelled: $(cat "$WORK/sub.log")"
at_cancelled=$(tail -n +"$at_cancelling" "$WORK/sub.log" | grep -nE -m 1 "$cancelled" | cut -d: -f1)
[ -n "$at_cancelled" ] || fail "the state did not say \"O F F\" after the cancel: $(cat "$WORK/sub.log")"
[ "$((at_cancelling + at_cancelled - 1))" -lt "$(first_line "$setting")" ] ||
    fail "the state said forwarding was being set before it was cancelled: $(cat "$WORK/sub.log")"

# SIGTERM ends korvel in the dialling, with forwarding on by the state: the
# one line on standard error says it was left on.
kill -TERM "$(korvel_pid)"
wait_for '^EXIT=143' 15 || fail "SIGTERM did not end korvel while it dialled"
[ "$(cat "$WORK/stderr")" = "Call forwarding was left on 555-0100" ] ||
    fail "standard error is not the line that forwarding was left on: $(cat "$WORK/stderr")"
echo "ok"
