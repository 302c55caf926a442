#!/bin/sh
# A call command for korvel: one line in the system journal for every call
# that monitoring hears, logged to the call log or not. Install it and name
# it in KORVEL_ON_CALL, for example
#   sudo install -m 755 examples/on-call-logger.sh /usr/local/bin/korvel-on-call-logger
#   KORVEL_ON_CALL=/usr/local/bin/korvel-on-call-logger korvel /G:M
# then read the calls with `journalctl -t korvel`.
#
# korvel runs it in the background with no terminal and does not wait for
# it; the call comes in the environment only:
#   KORVEL_CALL_KIND     incoming, answering-machine or answer-beep-hangup
#   KORVEL_CALL_CADENCE  LL, SS or SL (empty when none was told)
#   KORVEL_CALL_RINGS    the number of ring bursts heard
#   KORVEL_CALL_TIME     local date and time, 2026-12-22T09:30:05
# Put your own commands (a notification, a mail) beside the logger line.

case ${KORVEL_CALL_KIND-} in
    incoming) what="Incoming call" ;;
    answering-machine) what="Answering machine call" ;;
    answer-beep-hangup) what="Call answered, beeped and hung up" ;;
    *) what="Call" ;;
esac
cadence=${KORVEL_CALL_CADENCE:+ ${KORVEL_CALL_CADENCE}}
rings=${KORVEL_CALL_RINGS:-?}

# One argument after "--": whatever a value holds is text, never an option.
exec logger -t korvel -- "$what$cadence, $rings ring(s), at ${KORVEL_CALL_TIME:-an unknown time}"
