#!/usr/bin/env bash
# Rings heard in the modem's words alone on a real terminal: with
# ring-source = "words" in korvel.conf, an idle line lets the program sleep
# until the modem speaks, and a call on a simulated line in real time whose
# modem never shows RI is still heard by its RING words, counted, logged
# with its caller and shown as the last call, with a key still taken at once.
set -euo pipefail
source "$(dirname "$0")/tmux_support.bash"

# A RING every 1.5 s, well within ringing-ends-after, so that a RING read a
# little late does not end the call: RINGs as far apart as the setting's
# 3 s ended one call in a few after its first RING.
cat >"$WORK/line.scn" <<'LINE'
modem COM1 no-ri
cadence LL 0.5 1.0
at +6 call LL 2 from 5551234 "SMITH JOHN"
LINE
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
CONF

start_shell 80 25
run_korvel /G:M
wait_for 'M O N I T O R I N G' 15 || fail "/G:M did not start monitoring"
wait_for_text "$WORK/TOLVERN.LOG" '^Incoming Call LL 2 rings on .* from 5551234 \(SMITH JOHN\)' 30 ||
    fail "the call was not heard by its words: $(cat "$WORK/TOLVERN.LOG" 2>/dev/null)"
wait_for 'Last call [0-9]{2}:[0-9]{2}  LL  2 rings  from 5551234 \(SMITH JOHN\)' 10 ||
    fail "the monitoring screen does not show the last call"
tm send-keys -t e2e M-q
wait_for 'M A I N   M E N U' 5 || fail "Alt+Q was not taken while the line was quiet"
tm send-keys -t e2e d
wait_for '^EXIT=0' 15 || fail "Return to DOS did not end with exit code 0"
echo "ok"
