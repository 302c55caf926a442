#!/usr/bin/env bash
# examples/monitor-loop.sh against a stub korvel that ends with scripted exit
# codes, and a stub sleep that only records how long it was asked to wait:
# each family of codes takes its own branch, monitoring starts again after a
# call, errors are tried again up to the limit, the abort time waits for
# midnight, and a signal or an unknown code ends the loop with that code.
#   tests/examples/monitor_loop.sh SOURCE_DIR BUILD_DIR KORVEL
set -euo pipefail
script=$1/examples/monitor-loop.sh
work=$(mktemp -d "${TMPDIR:-/tmp}/korvel-loop-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir "$work/bin"
# Each run takes the next code of $work/codes and records its arguments;
# with no code left it ends as Return to DOS does.
cat > "$work/bin/korvel" <<'STUB'
#!/bin/sh
echo "$*" >> "$STUB_DIR/runs"
code=$(head -n 1 "$STUB_DIR/codes")
sed -i 1d "$STUB_DIR/codes"
exit "${code:-0}"
STUB
cat > "$work/bin/sleep" <<'STUB'
#!/bin/sh
echo "sleep $1" >> "$STUB_DIR/runs"
STUB
chmod +x "$work/bin/korvel" "$work/bin/sleep"

# run_case NAME "CODES" EXIT "EXPECTED RUNS AND SLEEPS (;-separated)" "EXPECTED MESSAGES (;-separated)"
run_case() {
    local name=$1 codes=$2 want_exit=$3 want_runs=$4 want_messages=$5 out got_exit
    tr ' ' '\n' <<<"$codes" > "$work/codes"
    : > "$work/runs"
    set +e
    out=$(STUB_DIR=$work PATH="$work/bin:/usr/bin:/bin" CALL_PAUSE=10 ERROR_PAUSE=60 MAX_ERRORS=3 \
          sh "$script" /S:1 /AA:SS 2>&1)
    got_exit=$?
    set -e
    [ "$got_exit" = "$want_exit" ] || fail "$name: exit $got_exit, not $want_exit; said:"$'\n'"$out"
    local runs
    # Any other wait than the two pauses is the one until midnight.
    runs=$(awk '$1 == "sleep" && $2 != 10 && $2 != 60 { $0 = "sleep MIDNIGHT" } 1' "$work/runs" | paste -sd ';')
    [ "$runs" = "$want_runs" ] || fail "$name: runs and sleeps"$'\n'"  got:  $runs"$'\n'"  want: $want_runs"
    local IFS=';' message
    for message in $want_messages; do
        grep -q -- "monitor-loop: $message" <<<"$out" || fail "$name: no \"$message\" in:"$'\n'"$out"
    done
}

k='/G:M /S:1 /AA:SS'
run_case "every call family, then Return to DOS" "12 23 31 251 252 253 0" 0 \
    "$k;sleep 10;$k;sleep 10;$k;sleep 10;$k;sleep 10;$k;sleep 10;$k;sleep 10;$k" \
    "a call of 2 normal ring(s);a call of 3 U.K. double ring(s);a call of 1 SL ring(s);a call of cadence LL;a call of cadence SS;a call of cadence SL;left by the user"
run_case "errors in a row give up at the limit" "1 1 1 0" 1 \
    "$k;sleep 60;$k;sleep 60;$k" \
    "ended on a run-time error, 1 in a row;ended on a run-time error, 3 in a row;giving up"
run_case "a call between errors starts the count again" "1 1 11 1 1 0" 0 \
    "$k;sleep 60;$k;sleep 60;$k;sleep 10;$k;sleep 60;$k;sleep 60;$k" \
    "ended on a run-time error, 2 in a row;left by the user"
run_case "the abort time waits for midnight" "255 0" 0 \
    "$k;sleep MIDNIGHT;$k" \
    "the abort time of the day"
run_case "a signal ends the loop with its code" "143" 143 "$k" "korvel was ended by signal 15"
run_case "an unknown code ends the loop with it" "7" 7 "$k" "korvel ended with the unknown exit code 7"

# The wait for midnight is the time left of today, by the local clock.
wait=$(PATH=/usr/bin:/bin sh -c ". /dev/stdin; seconds_to_midnight" < <(sed -n '/^seconds_to_midnight()/,/^}/p' "$script"))
now=$(date +%s) midnight=$(date -d 'tomorrow 00:00' +%s)
if [ "$wait" -lt 1 ] || [ "$wait" -gt $((midnight - now + 1)) ]; then fail "seconds to midnight: $wait"; fi

if command -v shellcheck >/dev/null; then shellcheck "$script" || fail "shellcheck"; fi
echo ok
