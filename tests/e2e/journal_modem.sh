#!/usr/bin/env bash
# korvel --headless says on standard error, one line each with the
# journal's priority (standard error is taken for the journal, as
# JOURNAL_STREAM names it), that its modem was pulled out while monitoring
# (a warning within two seconds, with its device and the system's reason;
# the service's status says it waits for it), then its return at the first
# look for it that finds it (a notice; the port is looked for every two
# seconds). Monitoring begins again: a call after the return is said. At
# SIGTERM the service manager hears STOPPING=1 at once; every line was said
# once as it happened. The modem is a pty modem behind a link of the test's own, which is
# removed and made again as a USB modem's name goes and comes.
set -euo pipefail
source "$(dirname "$0")/tmux_support.bash"
source "$(dirname "$0")/service_support.bash"

start_notify notify
# The modem pulled out never rings (were it still there 1.7 s after
# korvel's last command, it would send a caller ID alone): the one call is
# the one after the return.
plug_modem 0
# No caller ID (the call's line is proven elsewhere; each reset of the modem
# is half a second shorter without its command), and a call of one ring is
# over a second after it.
write_modem_conf false 1

RUN_STDERR=$WORK/stderr
start_headless -j "$RUN_STDERR" NOTIFY_SOCKET="$WORK/notify" KORVEL_CONF="$WORK/korvel.conf"
run=$HEADLESS_PID
wait_for_text "$WORK/notify.log" '^READY=1' 15 || fail "monitoring did not begin: $(cat "$RUN_STDERR")"

# Pulled out while monitoring, and plugged in again.
unplug_modem
within 2 "^<4>korvel: COM 1 not found \(COM1 is $WORK/modem: the device (hung up|went away \(.+\))\); looking for it every 2 seconds$" \
    "the modem pulled out"
wait_for_text "$WORK/notify.log" '^STATUS=COM 1 not found: waiting for it$' 2 || fail "the status does not say it"
# Its call comes half a second after korvel's last command: the pause
# between the last two of its set-up is 0.2 s.
plug_modem 1 --quiet 0.5
within 4 "^<5>korvel: COM 1 is back: $WORK/modem$" "the modem plugged in again"
call_said() { said '^<5>korvel: Incoming Call'; }
wait_until 10 call_said || fail "no call after the modem came back: $(cat "$RUN_STDERR")"

stop_as_a_service "$WORK/notify.log" "$run"
# The call command's failure is said as it happened and again at the end.
times_said "1 COM 1 not found" "1 COM 1 is back" "1 Incoming Call" "2 could not be started: No such"
all_with_priority
echo "ok"
