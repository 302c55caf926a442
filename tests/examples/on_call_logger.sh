#!/usr/bin/env bash
# examples/on-call-logger.sh against a stub logger on PATH that records its
# arguments one a line: each kind of call gives its line, tagged korvel, as
# one argument after "--"; a missing cadence leaves no gap; the caller is
# written as the call log has it (number and name, or why none came); and
# values that look like shell code or options are passed on as text, never
# run, with every control character of a caller's number or name shown as
# "?" (a name that is not UTF-8 read as Latin-1).
#   tests/examples/on_call_logger.sh SOURCE_DIR BUILD_DIR KORVEL
set -euo pipefail
script=$1/examples/on-call-logger.sh
work=$(mktemp -d "${TMPDIR:-/tmp}/korvel-on-call-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir "$work/bin"
cat > "$work/bin/logger" <<'STUB'
#!/bin/sh
for a in "$@"; do printf '%s\n' "$a"; done > "$STUB_DIR/args"
STUB
chmod +x "$work/bin/logger"

# run_case NAME KIND CADENCE RINGS TIME "EXPECTED MESSAGE" [VARIABLE=VALUE...]
run_case() {
    local name=$1 want got
    want=$(printf '%s\n' -t korvel -- "$6")
    rm -f "$work/args"
    (cd "$work" && env -i STUB_DIR="$work" PATH="$work/bin:/usr/bin:/bin" \
        KORVEL_CALL_KIND="$2" KORVEL_CALL_CADENCE="$3" KORVEL_CALL_RINGS="$4" KORVEL_CALL_TIME="$5" "${@:7}" \
        sh "$script") || fail "$name: the script failed"
    got=$(cat "$work/args")
    [ "$got" = "$want" ] || fail "$name: logger got"$'\n'"$got"$'\n'"  want:"$'\n'"$want"
    ! LC_ALL=C grep -q '[[:cntrl:]]' "$work/args" || fail "$name: a control character reached the log"
}

t=2026-12-22T09:30:05
run_case "incoming" incoming LL 3 $t "Incoming call LL, 3 ring(s), at $t"
run_case "answering machine" answering-machine SS 4 $t "Answering machine call SS, 4 ring(s), at $t"
run_case "answer-beep-hangup" answer-beep-hangup SL 1 $t "Call answered, beeped and hung up SL, 1 ring(s), at $t"
run_case "no cadence told" incoming "" 1 $t "Incoming call, 1 ring(s), at $t"
run_case "an unknown kind" wobble LL 2 $t "Call LL, 2 ring(s), at $t"
# shellcheck disable=SC2016 # the values are meant to look like shell code
run_case "values are text" incoming '$(touch ran)' '-p crit' '`touch ran`' \
    'Incoming call $(touch ran), -p crit ring(s), at `touch ran`'

# caller_case NAME NUMBER CALLER-NAME PRIVACY "WHAT FOLLOWS THE TIME": the
# caller as caller ID gives it, each variable set, maybe empty.
caller_case() {
    run_case "$1" incoming LL 2 $t "Incoming call LL, 2 ring(s), at $t$5" \
        KORVEL_CALL_NUMBER="$2" KORVEL_CALL_NAME="$3" KORVEL_CALL_PRIVACY="$4"
}
caller_case "number and name" 5551234 "SMITH JOHN" "" " from 5551234 (SMITH JOHN)"
caller_case "number only" 5551234 "" "" " from 5551234"
caller_case "withheld" "" "" private " from private"
caller_case "out of area, with a name" "" "CITY HALL" out-of-area " from out of area (CITY HALL)"
caller_case "a name without a number" "" "SMITH JOHN" "" " from unknown number (SMITH JOHN)"
caller_case "caller ID brought nothing" "" "" "" ""
caller_case "a UTF-8 name" 5551234 "MÜLLER" "" " from 5551234 (MÜLLER)"
caller_case "a Latin-1 name" 5551234 $'M\xdcLLER' "" " from 5551234 (MÜLLER)"
# A name can hold anything the line sends: a second log line, an escape
# sequence that would repaint a terminal (also as one 8-bit byte), a bell,
# shell code.
caller_case "a hostile name" 5551234 $'X\nkorvel: forged line\e[2J\a' "" \
    " from 5551234 (X?korvel: forged line?[2J?)"
caller_case "an 8-bit escape" 5551234 $'A\x9b2JB' "" " from 5551234 (A?2JB)"
caller_case "an 8-bit escape in UTF-8" 5551234 $'A\xc2\x9b2JB\xe2\x80\xa8C' "" " from 5551234 (A?2JB?C)"
# shellcheck disable=SC2016 # the values are meant to look like shell code
caller_case "a name that is shell code" '$(touch ran)' '`touch ran`;touch ran' "" \
    ' from $(touch ran) (`touch ran`;touch ran)'
caller_case "a hostile privacy word" "" "" $'private\e]0;x\a' " from private?]0;x?"
[ -e "$work/ran" ] && fail "a value was run as a command"

if command -v shellcheck >/dev/null; then shellcheck "$script" || fail "shellcheck"; fi
echo ok
