#!/usr/bin/env bash
# The call history of the real program: korvel monitors a simulated line in
# real time with caller ID on, and each call is in the history at once,
# which `korvel --calls` and the sqlite3 shell read while korvel runs. While
# another program holds the file's write lock, a call rings and monitoring
# goes on (the screen shows it, the log has it); once the lock goes, the
# call is written after all, and so is the caller ID that came meanwhile
# with no call.
set -euo pipefail
source "$(dirname "$0")/tmux_support.bash"
command -v python3 >/dev/null || { echo "SKIP: python3 is not installed"; exit 77; }
holder=
release() { [ -z "$holder" ] || { echo go >"$WORK/release"; wait "$holder" || true; holder=; }; }
trap 'release; cleanup' EXIT

history=$WORK/state/korvel/calls.sqlite
printf '%s\n' 'cadence LL 0.5 1.0' \
    'at +8 call LL 2 from 5551234 "MüLLER, JO"' \
    'at +6 caller from 5550002 "STRAY"' \
    'at +14 call LL 2 from 5559999 "LATER"' >"$WORK/line.scn"
printf '[line]\ncaller-id = true\n' >"$WORK/korvel.conf"
write_config <<'LINES'
LOG ALL CALLS=-1 
LL/SS/LS RING1, PAUSE1, RING2, PAUSE2
LL= .5  1  .5  1 
LINES
# What the history holds of a number, as --calls prints it while korvel runs.
listed() { (cd "$WORK" && "$KORVEL" --calls --number "$1" --format csv 2>/dev/null | tail -n +2); }
has_call() { [ -n "$(listed "$1")" ]; }

start_shell 80 25
run_korvel "KORVEL_COM1=sim:$WORK/line.scn" /G:M
wait_for 'M O N I T O R I N G' 15 || fail "/G:M did not start monitoring"
wait_until 30 has_call 5551234 || fail "the first call is not in the history: $(cd "$WORK" && "$KORVEL" --calls 2>&1)"
row=$(listed 5551234)
[[ "$row" == *',5551234,"MüLLER, JO",LL,2,logged,call,incoming,'* ]] || fail "the first call's row: $row"
[ "$(sqlite3 -readonly "$history" "SELECT name || '|' || port || '|' || heard_by FROM calls")" = "MüLLER, JO|1|indicator" ] ||
    fail "the sqlite3 shell reads: $(sqlite3 -readonly "$history" 'SELECT * FROM calls' 2>&1)"

# Another program takes the write lock, and holds it until told.
mkfifo "$WORK/held" "$WORK/release"
python3 - "$history" "$WORK/held" "$WORK/release" <<'PY' &
import sqlite3, sys
db = sqlite3.connect(sys.argv[1], isolation_level=None)
db.execute("BEGIN IMMEDIATE")
with open(sys.argv[2], "w") as held:
    held.write("held\n")
open(sys.argv[3]).read()
db.execute("COMMIT")
PY
holder=$!
read -r said <"$WORK/held"
[ "$said" = held ] || fail "the other program did not take the lock"
wait_for_text "$WORK/TOLVERN.LOG" 'from 5559999 \(LATER\)' 60 || fail "the call while the file is locked was not logged"
wait_for '5559999' 10 || fail "the screen does not show the call while the file is locked"
shows 'M O N I T O R I N G' || fail "monitoring did not go on"
has_call 5559999 && fail "a call was written through another program's lock"
release
wait_until 30 has_call 5559999 || fail "the call that waited was not written once the lock went"
wait_until 30 has_call 5550002 || fail "the caller ID that came with no call is not in the history"
[[ "$(listed 5550002)" == *',5550002,STRAY,,,,caller-id,'* ]] || fail "the caller ID's row: $(listed 5550002)"

tm send-keys -t e2e M-q
wait_for 'M A I N   M E N U' 15 || fail "Alt+Q did not return to the main menu"
tm send-keys -t e2e d
wait_for '^EXIT=0' 15 || fail "Return to DOS did not end with exit code 0"
[ "$(sqlite3 -readonly "$history" 'SELECT count(*) FROM calls')" = 3 ] || fail "not three rows at the end"
echo "ok"
