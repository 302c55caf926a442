#!/usr/bin/env bash
# The call history while another program holds the file's write lock:
# caller ID comes with no call, monitoring logs it, its row is not written
# through the lock, and once the lock goes it is written after all, while
# korvel still runs, as a caller-ID row. (A call meanwhile:
# history_locked_call.sh.)
set -euo pipefail
source "$(dirname "$0")/tmux_support.bash"
source "$(dirname "$0")/history_support.bash"

history_line 'at +5.5 caller from 5550002 "STRAY"'
start_monitoring
hold_lock
# With no call within five seconds, the caller ID is one without a call.
wait_for_text "$WORK/TOLVERN.LOG" '^Caller ID without a call .* from 5550002 \(STRAY\)' 20 ||
    fail "the caller ID while the file is locked was not logged: $(cat "$WORK/TOLVERN.LOG" 2>/dev/null)"
shows 'M O N I T O R I N G' || fail "monitoring did not go on"
# The writer tries at once and waits a quarter of a second for the lock; a
# second later it has met the lock, and the row must still not be there.
sleep 1
has_call 5550002 && fail "caller ID was written through another program's lock"
release
wait_until 15 has_call 5550002 || fail "the caller ID that came with no call was not written once the lock went"
[[ "$(listed 5550002)" == *',5550002,STRAY,,,,caller-id,'* ]] || fail "the caller ID's row: $(listed 5550002)"

end_monitoring
[ "$(rows)" = 1 ] || fail "not one row at the end: $(sqlite3 -readonly "$history" 'SELECT * FROM calls' 2>&1)"
said_locked
echo "ok"
