#!/bin/sh
# Keeps korvel monitoring the line and acts on how each run ended, the way a
# batch file tests the errorlevel: one branch for each family of exit codes,
# then monitoring starts again. Run it in the directory of TOLVERN.CFG; its
# arguments go to korvel after /G:M, for example
#   monitor-loop.sh /S:1 /AA:SS
# Put your own commands in the branches marked "act here".

KORVEL=${KORVEL:-korvel}
CALL_PAUSE=${CALL_PAUSE:-10}    # seconds for the call that ended a run to stop ringing
ERROR_PAUSE=${ERROR_PAUSE:-60}  # seconds before trying again after a run-time error
MAX_ERRORS=${MAX_ERRORS:-5}     # run-time errors in a row before giving up

say() { printf '%s monitor-loop: %s\n' "$(date '+%Y-%m-%d %H:%M:%S')" "$*"; }

# Seconds from now to the next midnight, by the local clock.
seconds_to_midnight() {
    echo $(( $(date -d 'tomorrow 00:00' +%s) - $(date +%s) ))
}

errors=0
while :; do
    "$KORVEL" /G:M "$@"
    code=$?
    case $code in
        0)
            say "left by the user (Return to DOS)"
            exit 0 ;;
        1)
            errors=$((errors + 1))
            say "ended on a run-time error, $errors in a row" >&2
            if [ "$errors" -ge "$MAX_ERRORS" ]; then
                say "giving up" >&2
                exit 1
            fi
            sleep "$ERROR_PAUSE"
            continue ;;
        11|12|13)
            say "a call of $((code - 10)) normal ring(s) (/S: or /R:)"
            # act here
            ;;
        21|22|23)
            say "a call of $((code - 20)) U.K. double ring(s) (/S: or /R:)"
            # act here
            ;;
        31|32|33)
            say "a call of $((code - 30)) SL ring(s) (/R:)"
            # act here
            ;;
        251|252|253)
            cadence=$(echo "LL SS SL" | cut -d' ' -f$((code - 250)))
            say "a call of cadence $cadence (/AA:)"
            # act here
            ;;
        255)
            # The configured abort time: monitoring is refused until midnight.
            say "the abort time of the day; monitoring again after midnight"
            # act here
            sleep "$(seconds_to_midnight)"
            errors=0
            continue ;;
        *)
            if [ "$code" -gt 128 ]; then
                say "korvel was ended by signal $((code - 128))" >&2
            else
                say "korvel ended with the unknown exit code $code" >&2
            fi
            exit "$code" ;;
    esac
    errors=0
    sleep "$CALL_PAUSE"
done
