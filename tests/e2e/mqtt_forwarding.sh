#!/usr/bin/env bash
# Forwarding's state over MQTT on a real terminal, against a real broker:
# FORWARDING's window, open as monitoring starts, sets forwarding (the state
# has its number once both set codes are dialled), and Alt+F switches it off
# again (the state says so). The dialling takes its own time, which no
# setting shortens below some 30 s: this script does only that, beside
# mqtt.sh, which does the rest of the line over the broker.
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

start_shell 80 25
past_first_start
run_korvel KORVEL_COM1=sim:$WORK/line.scn /G:M "2>$WORK/stderr"
wait_for 'M O N I T O R I N G' 15 || fail "/G:M did not start monitoring"
errors_go_to "$WORK/stderr" || fail "standard error is not $WORK/stderr"
wait_for_message '^korvel/state \{.*"forwarding":\{"on":true,"number":"555-0100","kind":"scheduled","shows":"Step 1 Setting to 555-0100"\}' 20 ||
    fail "the state did not say forwarding was being set: $(cat "$WORK/sub.log")"
forwarded='^korvel/state \{.*"forwarding":\{"on":true,"number":"555-0100","kind":"scheduled","shows":"O N"\}'
wait_for_message "$forwarded" 40 ||
    fail "forwarding was not set in the state: $(cat "$WORK/sub.log")"

# Cancelling at the start said "O F F" already: only a state after the one
# that said "O N" counts for Alt+F.
set_at=$(grep -nE "$forwarded" "$WORK/sub.log" | tail -n 1 | cut -d: -f1)
switched_off() {
    tail -n +"$((set_at + 1))" "$WORK/sub.log" |
        grep -qE '^korvel/state \{.*"forwarding":\{"on":false,"number":"","kind":"scheduled","shows":"O F F"\}'
}
tm send-keys -t e2e M-f
wait_until 15 switched_off || fail "Alt+F did not switch forwarding off in the state: $(cat "$WORK/sub.log")"
[ ! -s "$WORK/stderr" ] || fail "korvel wrote on standard error: $(cat "$WORK/stderr")"
echo "ok"
