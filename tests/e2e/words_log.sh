#!/usr/bin/env bash
# The words log on a real terminal: korvel.conf in the working directory puts
# COM1 on a simulated line in real time (no variable names it) and names a
# words log; with every other setting at its default, /G:M adds what was
# sent to the modem and what it answered, and the port's opening and
# closing, each line stamped with the date and time.
set -euo pipefail
source "$(dirname "$0")/tmux_support.bash"

printf 'cadence LL 2.0 4.0\n' >"$WORK/line.scn"
start_shell 80 25
cat >"$WORK/korvel.conf" <<CONF
[ports]
COM1 = "sim:$WORK/line.scn"

[line]
words-log = "words.log"
CONF

run_korvel /G:M
wait_for 'M O N I T O R I N G' 15 || fail "/G:M did not start monitoring"
for _ in $(seq 100); do
    grep -q ' < OK$' "$WORK/words.log" 2>/dev/null && break
    sleep 0.1
done
tm send-keys -t e2e M-q
wait_for 'M A I N   M E N U' 15 || fail "Alt+Q did not return to the main menu"
tm send-keys -t e2e d
wait_for '^EXIT=0' 15 || fail "Return to DOS did not end with exit code 0"

log=$(cat "$WORK/words.log") || fail "no words log was written"
stamp='[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3}'
grep -qE "^$stamp = COM1 opened$" <<<"$log" || fail "the port's opening is not in the log: $log"
grep -qE "^$stamp > AT" <<<"$log" || fail "no command sent is in the log: $log"
grep -qE "^$stamp < OK$" <<<"$log" || fail "no answer of the modem is in the log: $log"
tail -n 1 <<<"$log" | grep -qE "^$stamp = COM1 closed$" || fail "the log does not end with the port closed: $log"
if grep -vqE "^$stamp [<>=] " <<<"$log"; then fail "a line of the log is not a stamped line: $log"; fi
echo "ok"
