#!/usr/bin/env bash
# The call history while another program holds the file's write lock: a
# call rings and monitoring goes on (the screen shows it, the log has it),
# the call is not written through the lock, the writer says once that the
# file is locked, and once the lock goes the call is written after all,
# while korvel still runs. (Caller ID with no call meanwhile:
# history_locked_caller_id.sh.)
set -euo pipefail
source "$(dirname "$0")/tmux_support.bash"
source "$(dirname "$0")/history_support.bash"

history_line 'at +6 call LL 2 from 5559999 "LATER"'
start_monitoring
hold_lock
wait_for_text "$WORK/TOLVERN.LOG" 'from 5559999 \(LATER\)' 20 || fail "the call while the file is locked was not logged"
wait_for '5559999' 10 || fail "the screen does not show the call while the file is locked"
shows 'M O N I T O R I N G' || fail "monitoring did not go on"
# The writer tries at once and waits a quarter of a second for the lock; a
# second later it has met the lock, and the call must still not be there.
sleep 1
has_call 5559999 && fail "a call was written through another program's lock"
release
wait_until 15 has_call 5559999 || fail "the call that waited was not written once the lock went"

end_monitoring
[ "$(rows)" = 1 ] || fail "not one row at the end: $(sqlite3 -readonly "$history" 'SELECT * FROM calls' 2>&1)"
said_locked
echo "ok"
