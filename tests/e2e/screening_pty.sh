#!/usr/bin/env bash
# Call screening with a real program and a modem on a pseudo-terminal that
# speaks caller ID between the first two RINGs: a caller on the block list
# on disk is hung up on, the off-hook command reaching the modem before the
# next RING was due; a caller on no list rings through, Alt+B adds its
# number to the block list, and its next call is blocked. Its name is
# hostile (escape sequences, control bytes): it never reaches the list file,
# the screen or the call command raw.
set -euo pipefail
source "$(dirname "$0")/tmux_support.bash"

# ESC [ 2 J clears a terminal, ESC ] 0 ; ... BEL sets its title, BS and
# SOH are control bytes.
hostile='EVIL\x1b[2J\x1b]0;owned\x07\x08\x01 DEPT'
start_pty_modem 3 --number 5550100,5557777 --name "$hostile" --events "$WORK/events"

write_config <<'LINES'
LOG ALL CALLS=-1 
LINES
cat >"$WORK/probe" <<'PROBE'
#!/bin/sh
env | grep '^KORVEL_CALL_' | sort > "$PROBE_DIR/call.tmp"
mv "$PROBE_DIR/call.tmp" "$PROBE_DIR/call.$KORVEL_CALL_SCREENING.$KORVEL_CALL_NUMBER"
PROBE
chmod +x "$WORK/probe"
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

# The events of the modem's n-th call (from 1): each line after its n-th
# caller ID up to the next.
call_events() { awk -v n="$1" '/ caller-id-end$/ { k++ } k == n' "$WORK/events"; }
# The call was taken before its second RING: taken, and a RING not sent.
taken_in_time() {
    call_events "$1" | grep -q ' taken$' && call_events "$1" | grep -q ' ring-not-sent$'
}

start_shell 80 25
run_korvel "PROBE_DIR=$WORK" /G:M
wait_for 'M O N I T O R I N G' 15 || fail "/G:M did not start monitoring"

# 1. On the block list on disk: hung up on before the second RING.
wait_for_text "$WORK/TOLVERN.LOG" '^Incoming Call .* from 5550100 .* blocked \(telemarketer\)' 30 ||
    fail "the blocked call was not logged as blocked: $(cat "$WORK/TOLVERN.LOG" 2>/dev/null)"
wait_until 5 taken_in_time 1 || fail "the line was not taken before the next RING: $(cat "$WORK/events")"
for command in ATH1 ATH0; do grep -qx "$command" "$WORK/heard" || fail "no $command: $(cat "$WORK/heard")"; done
delay=$(call_events 1 | awk '/ caller-id-end$/ { t = $1 } / command ATH1$/ { printf "%.4f", $1 - t; exit }')
echo "from the caller ID's last byte to ATH1: $delay s"

# 2. On no list: it rings through, and Alt+B blocks it.
kill -USR1 "$PTY_MODEM"
wait_for_text "$WORK/TOLVERN.LOG" '^Incoming Call LL 3 rings on .* from 5557777 ' 30 ||
    fail "the call on no list did not ring through: $(cat "$WORK/TOLVERN.LOG")"
wait_for 'Last call [0-9:]+  LL  3 rings  from 5557777' 10 || fail "the screen does not show the last call"
tm send-keys -t e2e M-b
wait_for 'Blocked 5557777: added to the block list' 10 || fail "Alt+B did not say which number it added"
holds "$WORK/blocked.txt" '^5557777 blocked from the keyboard  # added [0-9]{4}-[0-9]{2}-[0-9]{2}$' ||
    fail "Alt+B did not add the number: $(cat "$WORK/blocked.txt")"
holds "$WORK/blocked.txt" '^5550100 telemarketer$' || fail "the list lost its entry: $(cat "$WORK/blocked.txt")"

# 3. The next call from it is blocked, in time.
kill -USR1 "$PTY_MODEM"
wait_for_text "$WORK/TOLVERN.LOG" '^Incoming Call .* from 5557777 .* blocked \(blocked from the keyboard\)' 30 ||
    fail "the next call from the number was not blocked: $(cat "$WORK/TOLVERN.LOG")"
wait_until 5 taken_in_time 3 || fail "the line was not taken before the next RING: $(call_events 3)"

# The hostile name: in the code page on the screen and in the log, as
# UTF-8 with no control byte for the command, and nowhere in the list.
wait_until 10 test -s "$WORK/call.blocked.5557777" || fail "the blocked call started no command"
grep -qx 'KORVEL_CALL_SCREENING=blocked' "$WORK/call.blocked.5557777" || fail "$(cat "$WORK/call.blocked.5557777")"
grep -qx 'KORVEL_CALL_LISTED_NAME=' "$WORK/call.blocked.5557777" || fail "$(cat "$WORK/call.blocked.5557777")"
grep -qx 'KORVEL_CALL_SCREENING=none' "$WORK/call.none.5557777" || fail "$(cat "$WORK/call.none.5557777")"
# Any control byte but the line ends (the log's CR LF).
control=$'[\x01-\x09\x0b\x0c\x0e-\x1f\x7f]'
for f in "$WORK"/call.* "$WORK/TOLVERN.LOG" "$WORK/blocked.txt"; do
    if LC_ALL=C grep -q "$control" "$f"; then fail "a control byte reached $f: $(od -c "$f" | head)"; fi
done
holds "$WORK/blocked.txt" 'EVIL|owned' && fail "the caller's name reached the list: $(cat "$WORK/blocked.txt")"
grep -q '^KORVEL_CALL_NAME=EVIL.*\[2J.*owned.* DEPT$' "$WORK/call.none.5557777" ||
    fail "the name did not reach the command without its control bytes: $(cat "$WORK/call.none.5557777")"
shows 'M O N I T O R I N G' || fail "the screen was cleared by the caller's name"
[ "$(tm display-message -p -t e2e '#{pane_title}')" != owned ] || fail "the caller's name set the window's title"

tm send-keys -t e2e M-q
wait_for 'M A I N   M E N U' 15 || fail "Alt+Q did not return to the main menu"
tm send-keys -t e2e d
wait_for '^EXIT=0' 15 || fail "Return to DOS did not end with exit code 0"
echo "ok"
