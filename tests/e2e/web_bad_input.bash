# Shared by the web_bad_input*.sh scripts: korvel monitoring a simulated
# line with the page on the loopback, the bad input of web_bad_input.py to
# the page, and the end of monitoring. Sourced after tmux_support.bash.

WEB_PORT=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')

# Starts korvel monitoring the line with the page on; the arguments are
# lines of the line's scenario after its modem and cadence.
start_web_monitoring() {
    { printf 'modem COM1 no-ri\ncadence LL 0.5 1.0\n'; printf '%s\n' "$@"; } >"$WORK/line.scn"
    write_config <<'LINES'
LOG ALL CALLS=-1 
LINES
    cat >"$WORK/korvel.conf" <<CONF
[ports]
COM1 = "sim:$WORK/line.scn"

[line]
ring-source = "words"
caller-id = true
ringing-ends-after = 3

[screening]
mode = "block-listed"

[web]
listen = "127.0.0.1:$WEB_PORT"
CONF
    start_shell 80 25
    run_korvel /G:M
    wait_for 'M O N I T O R I N G' 20 || fail "/G:M did not start monitoring"
}

# The checks of web_bad_input.py named, against the running korvel.
bad_input() {
    /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/web_bad_input.py" 127.0.0.1 "$WEB_PORT" "$(korvel_pid)" "$WORK" "$@" ||
        fail "bad input to the page ($*)"
}

# The call that the scenario of CALL_MEANWHILE makes is in the call log.
# Its first RING comes 6 s after the line's start: past monitoring's
# set-up (about 5 s of the program's own pauses, which a busy machine
# hardly lengthens) and within the bad input's 10 s.
# shellcheck disable=SC2034 # read by the scripts that source this file
CALL_MEANWHILE='at +6 call LL 2 from 5550123 "STILL HEARD"'
call_logged() {
    wait_for_text "$WORK/TOLVERN.LOG" 'from 5550123 \(STILL HEARD\)' 30 ||
        fail "monitoring did not log the call that came meanwhile: $(cat "$WORK/TOLVERN.LOG" 2>/dev/null)"
}

# Monitoring ends with Alt+Q, and korvel with Return to DOS and exit code 0.
leave_monitoring() {
    tm send-keys -t e2e M-q
    wait_for 'M A I N   M E N U' 10 || fail "Alt+Q did not leave monitoring"
    tm send-keys -t e2e d
    wait_for '^EXIT=0' 15 || fail "Return to DOS did not end with exit code 0"
}
