#!/usr/bin/env bash
# korvel --headless says each call on standard error as it happens, one
# line each with the journal's priority (standard error is taken for the
# journal, as JOURNAL_STREAM names it), each within two seconds of its
# cause: the call as its log line has it, with its caller (a notice), then
# the call command that could not be started for it (a warning). A second
# call is said so too; at SIGTERM the service manager hears STOPPING=1 at
# once, and the end adds that the command could not be started for 2
# calls. The modem is a pty modem whose calls ring once, with caller ID.
set -euo pipefail
source "$(dirname "$0")/tmux_support.bash"
source "$(dirname "$0")/service_support.bash"

start_notify notify
# Each call comes half a second after korvel's last command: the pause
# between the last two of its set-up is 0.2 s.
plug_modem 1 --quiet 0.5
write_config <<'LINES'
LOG ALL CALLS=-1 
LINES
# A call is over 2 s after its one ring: its caller ID, written 0.7 s after
# the ring, has come long before.
write_modem_conf true 2

RUN_STDERR=$WORK/stderr
start_headless -j "$RUN_STDERR" NOTIFY_SOCKET="$WORK/notify" KORVEL_CONF="$WORK/korvel.conf"
run=$HEADLESS_PID
wait_for_text "$WORK/notify.log" '^READY=1' 15 || fail "monitoring did not begin: $(cat "$RUN_STDERR")"

# The call: its log line, the same text (its minute may be the next one:
# the log takes the time it writes at), then the command not started.
wait_for_text "$WORK/TOLVERN.LOG" '^Incoming Call' 15 || fail "the call was not logged"
logged=$(head -n 1 "$WORK/TOLVERN.LOG" | tr -d '\r')
[[ $logged == *"from 5551234 (SMITH JOHN)" ]] || fail "the call was logged without its caller: $logged"
minute() { sed -E 's/ at [0-9]{2}:[0-9]{2} / at HH:MM /'; }
call_said() { grep '^<5>korvel: Incoming Call' "$RUN_STDERR" | minute | grep -qFx "<5>korvel: $(minute <<<"$logged")"; }
wait_until 2 call_said || fail "the call's line was not said within 2 s: $(cat "$RUN_STDERR")"
within 2 "^<4>korvel: the call command $WORK/no-such-command \($WORK/korvel.conf:8\) could not be started: No such file or directory$" \
    "the call command that could not be started"
call_line=$(grep -n 'Incoming Call' "$RUN_STDERR" | head -n 1 | cut -d: -f1)
command_line=$(grep -n 'could not be started' "$RUN_STDERR" | head -n 1 | cut -d: -f1)
[ "$call_line" -lt "$command_line" ] || fail "the command's failure came before its call: $(cat "$RUN_STDERR")"

# The second call, said as the first was.
call_again
calls_said() { [ "$(count '^<5>korvel: Incoming Call')" = "$1" ] && [ "$(count 'could not be started: No such')" = "$1" ]; }
wait_until 10 calls_said 2 || fail "the second call was not said: $(cat "$RUN_STDERR")"

stop_as_a_service "$WORK/notify.log" "$run"
# Every line was said once, as it happened, each call's twice (two calls),
# and the end adds what the call command missed.
times_said "2 Incoming Call" "2 could not be started: No such" "1 could not be started for 2 calls"
all_with_priority
echo "ok"
