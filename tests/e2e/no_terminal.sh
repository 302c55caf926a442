#!/usr/bin/env bash
# Without any terminal (no tty on standard input or output, no controlling
# terminal) korvel says so and ends with 1 instead of waiting for keys that
# can never come. The help still prints as plain text.
set -euo pipefail
korvel=$(readlink -f "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export HOME="$work" XDG_STATE_HOME="$work/state"

status=0
setsid timeout 20 "$korvel" </dev/null >"$work/out" 2>"$work/err" || status=$?
[ "$status" = 1 ] || { echo "FAIL: exit status $status, want 1"; exit 1; }
grep -q 'no terminal' "$work/err" || { echo "FAIL: no message on standard error"; cat "$work/err"; exit 1; }

setsid "$korvel" /HELP </dev/null >"$work/help"
[ "$(wc -l <"$work/help")" = 14 ] || { echo "FAIL: the help is not 14 lines"; exit 1; }
grep -q $'\e' "$work/help" && { echo "FAIL: escape sequences in the help written to a file"; exit 1; }
echo "ok"
