#!/usr/bin/env bash
# The call history of the real program: korvel monitors a simulated line in
# real time with caller ID on, and the call is in the history at once, which
# `korvel --calls` and the sqlite3 shell read while korvel runs; the end
# writes it no second time. (The file locked by another program:
# history_locked_call.sh and history_locked_caller_id.sh.)
set -euo pipefail
source "$(dirname "$0")/tmux_support.bash"
source "$(dirname "$0")/history_support.bash"

history_line 'at +6 call LL 2 from 5551234 "MüLLER, JO"'
start_monitoring
wait_until 15 has_call 5551234 || fail "the call is not in the history: $(cd "$WORK" && "$KORVEL" --calls 2>&1)"
row=$(listed 5551234)
[[ "$row" == *',5551234,"MüLLER, JO",LL,2,logged,call,incoming,'* ]] || fail "the call's row: $row"
[ "$(sqlite3 -readonly "$history" "SELECT name || '|' || port || '|' || heard_by FROM calls")" = "MüLLER, JO|1|indicator" ] ||
    fail "the sqlite3 shell reads: $(sqlite3 -readonly "$history" 'SELECT * FROM calls' 2>&1)"

end_monitoring
[ "$(rows)" = 1 ] || fail "not one row at the end: $(sqlite3 -readonly "$history" 'SELECT * FROM calls' 2>&1)"
[ ! -s "$WORK/stderr" ] || fail "korvel's standard error: $(cat "$WORK/stderr")"
echo "ok"
