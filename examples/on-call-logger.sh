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
# and, with caller ID on, each empty when the call brought none:
#   KORVEL_CALL_NUMBER   the caller's number
#   KORVEL_CALL_NAME     the caller's name
#   KORVEL_CALL_PRIVACY  private, out-of-area or anonymous: why no number came
# Put your own commands (a notification, a mail) beside the logger line.

# The caller's number and name come down the telephone line, from anyone:
# they are written as one line of text, every control character (a newline,
# an escape, a bell) shown as "?". A name that is not UTF-8 is read as
# Latin-1, as caller-ID names often are.
printable() {
    text=$(printf '%s' "$1" | tr '\n' '?' | iconv -f UTF-8 -t UTF-8 2>/dev/null) ||
        text=$(printf '%s' "$1" | tr '\n' '?' | iconv -f LATIN1 -t UTF-8)
    printf '%s' "$text" | LC_ALL=C.UTF-8 sed 's/[^[:print:]]/?/g'
}

case ${KORVEL_CALL_KIND-} in
    incoming) what="Incoming call" ;;
    answering-machine) what="Answering machine call" ;;
    answer-beep-hangup) what="Call answered, beeped and hung up" ;;
    *) what="Call" ;;
esac
cadence=${KORVEL_CALL_CADENCE:+ ${KORVEL_CALL_CADENCE}}
rings=${KORVEL_CALL_RINGS:-?}

# The caller as the call log writes it: " from NUMBER (NAME)", or why the
# number was withheld; nothing when caller ID brought nothing.
number=$(printable "${KORVEL_CALL_NUMBER-}")
name=$(printable "${KORVEL_CALL_NAME-}")
caller=
if [ -n "$number" ]; then
    caller=" from $number"
elif [ -n "${KORVEL_CALL_PRIVACY-}" ]; then
    case $KORVEL_CALL_PRIVACY in
        out-of-area) caller=" from out of area" ;;
        *) caller=" from $(printable "$KORVEL_CALL_PRIVACY")" ;;
    esac
elif [ -n "$name" ]; then
    caller=" from unknown number"
fi
if [ -n "$name" ]; then caller="$caller ($name)"; fi

# One argument after "--": whatever a value holds is text, never an option.
exec logger -t korvel -- "$what$cadence, $rings ring(s), at ${KORVEL_CALL_TIME:-an unknown time}$caller"
