# Shared by the scripts that run korvel --headless as a service manager
# would: the manager's notification socket, runs in the background with
# their standard error in a file (taken for the journal where asked), what
# that file says, and a pty modem behind a link of the script's own that is
# removed and made again as a USB modem's name goes and comes. Sourced after
# tmux_support.bash (and mqtt_support.bash, where a script has a broker);
# whatever it started is ended when the script ends, whatever happens.

HEADLESS_PIDS=()
MODEM_PIDS=()
NOTIFY_PIDS=()
service_cleanup() {
    local p
    for p in "${HEADLESS_PIDS[@]}"; do kill -KILL "$p" 2>/dev/null || true; done
    # The program first, then its modems, as start_pty_modem does.
    for p in "${MODEM_PIDS[@]}" "${NOTIFY_PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
    if declare -F mqtt_cleanup >/dev/null; then mqtt_cleanup; fi
    cleanup
}
trap service_cleanup EXIT

# The service manager's socket $WORK/NAME: each message korvel sends to it
# is a line of $WORK/NAME.log.
start_notify() {
    python3 -c '
import socket, sys
s = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
s.bind(sys.argv[1])
with open(sys.argv[2], "a") as log:
    while True:
        log.write(s.recv(4096).decode() + "\n")
        log.flush()
' "$WORK/$1" "$WORK/$1.log" &
    NOTIFY_PIDS+=($!)
    wait_until 10 test -S "$WORK/$1" || fail "the service manager's socket $1 did not appear"
}

# Starts korvel --headless in the background in the scratch directory, its
# standard error added to the file STDERR, with the NAME=VALUE words that
# follow in its environment and then its switches; with -j first, that file
# is taken for the journal (JOURNAL_STREAM names it). Its process id is
# HEADLESS_PID.
start_headless() {
    local journal=()
    if [ "$1" = -j ]; then
        shift
        : >>"$1"
        journal=("JOURNAL_STREAM=$(stat -c '%d:%i' "$1")")
    fi
    local stderr=$1 settings=()
    shift
    while [[ ${1:-} =~ ^[A-Za-z_][A-Za-z0-9_]*= ]]; do settings+=("$1"); shift; done
    (cd "$WORK" && exec env "${journal[@]}" "${settings[@]}" "$KORVEL" --headless "$@" </dev/null >>"$WORK/out" 2>>"$stderr") &
    HEADLESS_PID=$!
    HEADLESS_PIDS+=("$HEADLESS_PID")
}

# Waits for the run to end: its exit status is HEADLESS_STATUS. A run
# collected is not killed at the end (its number may be another process's
# by then).
collect_headless() {
    local p left=()
    HEADLESS_STATUS=0
    wait "$1" 2>/dev/null || HEADLESS_STATUS=$?
    for p in "${HEADLESS_PIDS[@]}"; do [ "$p" = "$1" ] || left+=("$p"); done
    HEADLESS_PIDS=("${left[@]}")
}

# What the standard error file $RUN_STDERR says.
said() { holds "$RUN_STDERR" "$1"; }
# within SECONDS PATTERN WHAT: the line comes within that many seconds of now.
within() { wait_until "$1" said "$2" || fail "$3 was not said within $1 s: $(cat "$RUN_STDERR")"; }
# How many lines match the pattern (grep -E).
count() { grep -cE -- "$1" "$RUN_STDERR" || true; }
# times_said "N TEXT" ...: each text (grep -E) is said on exactly N lines.
times_said() {
    local said
    for said in "$@"; do
        [ "$(count "${said#* }")" = "${said%% *}" ] || fail "not ${said%% *} \"${said#* }\": $(cat "$RUN_STDERR")"
    done
}
# Every line with the journal's priority first.
all_with_priority() {
    [ "$(count '^<[0-7]>')" = "$(wc -l <"$RUN_STDERR")" ] || fail "a line without its priority: $(cat "$RUN_STDERR")"
}

# SIGTERM, as a service is stopped: the service manager hears of the stop at
# once (on the socket whose log is the file), and the run ends as the signal
# would.
stop_as_a_service() {
    : >"$1"
    kill -TERM "$2"
    wait_for_text "$1" '^STOPPING=1$' 2 || fail "no STOPPING=1 within 2 s of SIGTERM"
    collect_headless "$2"
    [ "$HEADLESS_STATUS" = 143 ] || fail "SIGTERM ended korvel with $HEADLESS_STATUS: $(cat "$RUN_STDERR")"
}

# A pty modem (its arguments those of pty_modem.py after the two files) that
# calls once korvel has set it up; the link $WORK/modem names it.
plug_modem() {
    rm -f "$WORK/device"
    python3 "$(dirname "${BASH_SOURCE[0]}")/pty_modem.py" "$WORK/device" "$WORK/heard" "$@" &
    MODEM_PIDS+=($!)
    wait_until 10 test -s "$WORK/device" || fail "the pty modem did not start"
    ln -sfn "$(cat "$WORK/device")" "$WORK/modem"
}
# The link goes and the modem with it, as a USB modem pulled out. The
# modem collected is not ended again at the end (its number may be another
# process's by then).
unplug_modem() {
    rm -f "$WORK/modem"
    kill "${MODEM_PIDS[-1]}"
    wait "${MODEM_PIDS[-1]}" 2>/dev/null || true
    unset 'MODEM_PIDS[-1]'
}
# Another call from the modem plugged in, once korvel has been quiet again
# (for a second, or the modem's --quiet).
call_again() { kill -USR1 "${MODEM_PIDS[-1]}"; }

# korvel.conf for the pty modem: COM1 is the link, the calls are heard by
# their RING words, with caller ID as the first argument says (true or
# false) and a call over after as many seconds as the second says without
# a ring; the call command is one that is not there.
write_modem_conf() {
    {
        echo "[ports]"
        echo "COM1 = \"$WORK/modem\""
        echo "[line]"
        echo "ring-source = \"words\""
        echo "caller-id = $1"
        echo "ringing-ends-after = $2"
        echo "[call-command]"
        echo "command = \"$WORK/no-such-command\""
    } >"$WORK/korvel.conf"
}
