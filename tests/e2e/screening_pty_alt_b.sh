#!/usr/bin/env bash
# Call screening with a real program and a modem on a pseudo-terminal that
# speaks caller ID between the first two RINGs: a caller on no list rings
# through, Alt+B adds its number to the block list, and its next call is
# blocked, the off-hook command reaching the modem before the next RING was
# due. Its name is hostile (escape sequences, control bytes): it never
# reaches the list file, the screen or the call command raw. (A caller on
# the block list on disk: screening_pty.sh.)
set -euo pipefail
source "$(dirname "$0")/tmux_support.bash"
source "$(dirname "$0")/screening_support.bash"

# Two RINGs for the call that rings through, three for the next one (taken
# at its first); the next call rings as soon as it is asked for.
start_pty_modem 2,3 --number 5557777 --name "$hostile" --events "$WORK/events" --prompt
screening_setup
start_monitoring

# 1. On no list: it rings through, and Alt+B blocks it.
wait_for_text "$WORK/TOLVERN.LOG" '^Incoming Call LL 2 rings on .* from 5557777 ' 30 ||
    fail "the call on no list did not ring through: $(cat "$WORK/TOLVERN.LOG" 2>/dev/null)"
wait_for 'Last call [0-9:]+  LL  2 rings  from 5557777' 10 || fail "the screen does not show the last call"
tm send-keys -t e2e M-b
wait_for 'Blocked 5557777: added to the block list' 10 || fail "Alt+B did not say which number it added"
holds "$WORK/blocked.txt" '^5557777 blocked from the keyboard  # added [0-9]{4}-[0-9]{2}-[0-9]{2}$' ||
    fail "Alt+B did not add the number: $(cat "$WORK/blocked.txt")"
holds "$WORK/blocked.txt" '^5550100 telemarketer$' || fail "the list lost its entry: $(cat "$WORK/blocked.txt")"

# 2. The next call from it is blocked, in time.
kill -USR1 "$PTY_MODEM"
wait_for_text "$WORK/TOLVERN.LOG" '^Incoming Call .* from 5557777 .* blocked \(blocked from the keyboard\)' 30 ||
    fail "the next call from the number was not blocked: $(cat "$WORK/TOLVERN.LOG")"
wait_until 5 taken_in_time 2 || fail "the line was not taken before the next RING: $(call_events 2)"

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

end_monitoring
echo "ok"
