# Shared by the call-screening scripts on a pseudo-terminal modem
# (screening_pty*.sh): the caller's hostile name, the probe that the call
# command runs, korvel.conf (the modem, caller ID in words, screening of the
# block list, the probe), the block list on disk, and the events of each of
# the modem's calls. Sourced after tmux_support.bash.

# ESC [ 2 J clears a terminal, ESC ] 0 ; ... BEL sets its title, BS and
# SOH are control bytes.
# shellcheck disable=SC2034 # read by the scripts that start the modem
hostile='EVIL\x1b[2J\x1b]0;owned\x07\x08\x01 DEPT'

# Once the modem is started: the configuration, the probe and the list, each
# call's command environment going to $WORK/call.SCREENING.NUMBER.
screening_setup() {
    write_config <<'LINES'
LOG ALL CALLS=-1 
LINES
    # shellcheck disable=SC2016 # the probe expands it
    write_call_probe '$PROBE_DIR/call.$KORVEL_CALL_SCREENING.$KORVEL_CALL_NUMBER'
    # shellcheck disable=SC2154 # device: set by start_pty_modem
    cat >"$WORK/korvel.conf" <<CONF
[ports]
COM1 = "$device"

[line]
ring-source = "auto"
caller-id = true
ringing-ends-after = 3

[screening]
mode = "block-listed"

[call-command]
command = "$WORK/probe"
CONF
    # Beside the korvel.conf in force, as the program looks for it.
    printf '# the block list\n5550100 telemarketer\n' >"$WORK/blocked.txt"
}

start_monitoring() {
    start_shell 80 25
    run_korvel "PROBE_DIR=$WORK" /G:M
    wait_for 'M O N I T O R I N G' 15 || fail "/G:M did not start monitoring"
}

end_monitoring() {
    tm send-keys -t e2e M-q
    wait_for 'M A I N   M E N U' 15 || fail "Alt+Q did not return to the main menu"
    tm send-keys -t e2e d
    wait_for '^EXIT=0' 15 || fail "Return to DOS did not end with exit code 0"
}

# The events of the modem's n-th call (from 1): each line after its n-th
# caller ID up to the next.
call_events() { awk -v n="$1" '/ caller-id-end$/ { k++ } k == n' "$WORK/events"; }
# The call was taken before its second RING: taken, and a RING not sent.
taken_in_time() {
    call_events "$1" | grep -q ' taken$' && call_events "$1" | grep -q ' ring-not-sent$'
}
