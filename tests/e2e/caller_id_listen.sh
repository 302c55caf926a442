#!/usr/bin/env bash
# `korvel --listen` on a modem on a pseudo-terminal, which has no ring
# indicator (as many USB modems), in a real terminal: the check hears a call
# with caller ID in the modem's words, says the device cannot report RI and
# gives the settings to use. (Monitoring on such a modem: caller_id_pty.sh.)
set -euo pipefail
source "$(dirname "$0")/tmux_support.bash"

# A call of one RING and its caller ID: the check waits for the call's end
# some seconds after its last RING, and has all it judges by then.
start_pty_modem 1
# The settings a first try of such a modem would have.
cat >"$WORK/korvel.conf" <<CONF
[ports]
COM1 = "$device"

[line]
ring-source = "auto"
caller-id = true
CONF

start_shell 80 25
run_korvel -m LISTEN --listen 40
wait_for '^LISTEN=0' 45 || fail "korvel --listen heard no call"
wait_for 'cannot report RI' 1 || fail "the check did not say the device cannot report RI"
wait_for 'caller number "5551234"' 1 || fail "the check did not show the caller"
wait_for 'ring-source = "words"' 1 || fail "the check did not give ring-source = \"words\""
echo "ok"
