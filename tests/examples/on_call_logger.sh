#!/usr/bin/env bash
# examples/on-call-logger.sh against a stub logger on PATH that records its
# arguments one a line: each kind of call gives its line, tagged korvel, as
# one argument after "--"; a missing cadence leaves no gap; and values that
# look like shell code or options are passed on as text, never run.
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

# run_case NAME KIND CADENCE RINGS TIME "EXPECTED MESSAGE"
run_case() {
    local name=$1 want got
    want=$(printf '%s\n' -t korvel -- "$6")
    rm -f "$work/args"
    (cd "$work" && env -i STUB_DIR="$work" PATH="$work/bin:/usr/bin:/bin" \
        KORVEL_CALL_KIND="$2" KORVEL_CALL_CADENCE="$3" KORVEL_CALL_RINGS="$4" KORVEL_CALL_TIME="$5" \
        sh "$script") || fail "$name: the script failed"
    got=$(cat "$work/args")
    [ "$got" = "$want" ] || fail "$name: logger got"$'\n'"$got"$'\n'"  want:"$'\n'"$want"
}

t=2026-12-22T09:30:05
run_case "incoming" incoming LL 3 $t "Incoming call LL, 3 ring(s), at $t"
run_case "answering machine" answering-machine SS 4 $t "Answering machine call SS, 4 ring(s), at $t"
run_case "answer-beep-hangup" answer-beep-hangup SL 1 $t "Call answered, beeped and hung up SL, 1 ring(s), at $t"
run_case "no cadence told" incoming "" 1 $t "Incoming call, 1 ring(s), at $t"
run_case "an unknown kind" wobble LL 2 $t "Call LL, 2 ring(s), at $t"
run_case "values are text" incoming '$(touch ran)' '-p crit' '`touch ran`' \
    'Incoming call $(touch ran), -p crit ring(s), at `touch ran`'
[ -e "$work/ran" ] && fail "a value was run as a command"

if command -v shellcheck >/dev/null; then shellcheck "$script" || fail "shellcheck"; fi
echo ok
