#!/usr/bin/env bash
# korvel --calls on real files: bad words get one line and 2 before anything
# is opened; a history not there, off or not a database gets one line and
# 1; call logs are imported once however often they are read; the calls
# come out as a table, CSV and JSON; and they are read while another
# program holds the file's write lock.
#   tests/commands/korvel_calls.sh SOURCE_DIR BUILD_DIR KORVEL
set -euo pipefail
korvel=$(readlink -f "$3")
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v python3 >/dev/null || { echo "SKIP: python3 is not installed"; exit 77; }

work=$(mktemp -d "${TMPDIR:-/tmp}/korvel-calls-XXXXXX")
holder=
cleanup() { [ -z "$holder" ] || kill "$holder" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
cd "$work"
export HOME=$work XDG_STATE_HOME=$work/state
unset KORVEL_CONF
history=$work/state/korvel/calls.sqlite

# $code, $out and $err of a run.
calls() {
    set +e
    out=$("$korvel" --calls "$@" 2>"$work/err")
    code=$?
    set -e
    err=$(cat "$work/err")
}

# Words it does not take: one line, 2, nothing opened or made.
while IFS='|' read -r words said; do
    # shellcheck disable=SC2086
    calls $words
    [ "$code" = 2 ] || fail "--calls $words ended with $code"
    [ -z "$out" ] || fail "--calls $words printed: $out"
    [ "$err" = "korvel: $said" ] || fail "--calls $words said: $err"
done <<'CASES'
--since 2026-13-01|--since takes a date, YYYY-MM-DD or YYYY-MM-DDTHH:MM, not "2026-13-01"
--until|--until wants a value
--cadence XX|--cadence takes LL, SS or SL, not "XX"
--limit 0|--limit takes a whole number from 1 up, not "0"
--format yaml|--format takes text, csv or json, not "yaml"
--since 2026-12-26 --until 2026-12-25|--since is later than --until
--cadence LL --cadence SS|--cadence is given twice
extra|--calls takes no "extra" (see korvel --help)
--import|--import wants the call logs to read
CASES
[ ! -e "$work/state" ] || fail "a refused --calls made the state folder"
set +e
err=$("$korvel" /G:M --calls 2>&1 >/dev/null)
code=$?
set -e
{ [ "$code" = 2 ] && grep -q '^korvel: "--calls" is taken only as the first argument$' <<<"$err"; } ||
    fail "--calls as a later word ended with $code: $err"

calls
{ [ "$code" = 1 ] && [ "$err" = "korvel: $history: no call history there yet" ]; } || fail "no history: $code $err"

printf '%s\r\n' \
    'Incoming Call LL 4 rings on 12-24-2026 at 18:02' \
    'Answering Machine Call SS 4 rings on 12-25-2026 at 09:30 from 5551234 (SMITH, "JJ")' \
    'A-B-H Call SL on 12-25-2026 at 21:40 from private' \
    'Caller ID without a call on 12-26-2026 at 07:15 from 5550002 (STRAY)' >TOLVERN.LOG
printf '%s\r\n' 'Incoming Call LL 4 rings on 12-24-2026 at 18:02' 'Incoming Call SS 2 rings on 12-20-2026 at 08:00' >TOL26D24.LOG
set +e
out=$("$korvel" --calls --import TOLVERN.LOG TOL26D24.LOG 2>"$work/err")
code=$?
set -e
[ "$code" = 0 ] || fail "the import ended with $code: $(cat "$work/err")"
[ "$out" = "TOLVERN.LOG: 3 calls and 1 caller ID without a call, 4 added
TOL26D24.LOG: 2 calls, 1 added, 1 already in the history" ] || fail "the import said: $out"
out=$("$korvel" --calls --import TOLVERN.LOG)
[ "$out" = "TOLVERN.LOG: 3 calls and 1 caller ID without a call, 0 added, 4 already in the history" ] ||
    fail "the second import said: $out"

calls
[ "$code" = 0 ] || fail "--calls ended with $code: $err"
[ "$(wc -l <<<"$out")" = 6 ] || fail "not a header and five calls: $out"
head -n 1 <<<"$out" | grep -qE '^time +number +name +cadence +rings +done$' || fail "the table's header: $out"
sed -n 2p <<<"$out" | grep -qE '^2026-12-26 07:15:00  5550002 +STRAY +- +- +caller ID without a call$' ||
    fail "the newest first: $out"

calls --since 2026-12-25 --until 2026-12-25 --format csv
[ "$code" = 0 ] || fail "--format csv ended with $code: $err"
printf '%s\n' "$out" >"$work/out.csv"
python3 - "$work/out.csv" <<'PY' || fail "the CSV: $out"
import csv, sys
rows = list(csv.DictReader(open(sys.argv[1], newline="", encoding="utf-8")))
assert [r["time"] for r in rows] == ["2026-12-25 21:40:00", "2026-12-25 09:30:00"], rows
assert rows[1]["name"] == 'SMITH, "JJ"' and rows[1]["number"] == "5551234", rows[1]
assert rows[0]["privacy"] == "private" and rows[0]["done"] == "logged answer-beep-hangup", rows[0]
PY
[[ "$(head -n 1 <<<"$out")" == time,number,name,cadence,rings,done,* ]] || fail "the CSV header: $(head -n 1 <<<"$out")"

calls --number '555*' --format json
python3 -c '
import json, sys
calls = json.load(sys.stdin)
assert [c["number"] for c in calls] == ["5550002", "5551234"], calls
assert calls[1]["rings"] == 4 and calls[1]["kind"] == "answering-machine" and calls[1]["done"] == ["logged"], calls[1]
' <<<"$out" || fail "the JSON: $out"
calls --cadence ll --limit 1
{ [ "$(sed -n 2p <<<"$out" | cut -c1-16)" = "2026-12-24 18:02" ] && [ "$(wc -l <<<"$out")" = 2 ]; } || fail "--cadence ll --limit 1: $out"

# Another program writing: its lock holds up no reader.
mkfifo "$work/held" "$work/release"
python3 - "$history" "$work/held" "$work/release" <<'PY' &
import sqlite3, sys
db = sqlite3.connect(sys.argv[1], isolation_level=None)
db.execute("BEGIN IMMEDIATE")
db.execute("DELETE FROM calls")
with open(sys.argv[2], "w") as held:
    held.write("held\n")
open(sys.argv[3]).read()
db.execute("ROLLBACK")
PY
holder=$!
read -r said <"$work/held"
[ "$said" = held ] || fail "the other program did not take its lock"
calls --limit 2
{ [ "$code" = 0 ] && [ "$(wc -l <<<"$out")" = 3 ]; } || fail "--calls beside a writer: $code $out $err"
echo go >"$work/release"
wait "$holder"
holder=

# A file that is no history is refused with one line and left as it is.
printf 'not a database, not at all, %.0s' $(seq 200) >"$work/junk.sqlite"
sum=$(md5sum <"$work/junk.sqlite")
printf '[history]\ndatabase = "%s"\n' "$work/junk.sqlite" >korvel.conf
calls
{ [ "$code" = 1 ] && [ "$err" = "korvel: $work/junk.sqlite: not a database" ]; } || fail "a junk file: $code $err"
[ "$(md5sum <"$work/junk.sqlite")" = "$sum" ] || fail "the junk file was changed"
printf '[history]\ndatabase = ""\n' >korvel.conf
calls
{ [ "$code" = 1 ] && [ "$err" = "korvel: the call history is off: korvel.conf's [history] database is \"\"" ]; } ||
    fail "the history off: $code $err"
echo ok
