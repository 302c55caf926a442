#!/usr/bin/env bash
# korvel --help and --version answer before the terminal is touched: with no
# terminal and TERM=dumb (which would end the program with 1), they print on
# standard output and end with 0; a word after them changes nothing. As any
# later argument they are ignored words of the DOS command tail.
#   tests/commands/korvel_options.sh SOURCE_DIR BUILD_DIR KORVEL
set -euo pipefail
korvel=$3
fail() { echo "FAIL: $*" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/korvel-options-XXXXXX")
trap 'rm -rf "$work"' EXIT
errors=$work/errors
# Nothing the program might remember goes to the real home.
export HOME=$work XDG_STATE_HOME=$work/state
out=$(TERM=dumb "$korvel" --version </dev/null 2>"$errors") || fail "--version ended with $?"
err=$(cat "$errors")
[ -z "$err" ] || fail "--version wrote to standard error: $err"
grep -qx 'korvel (Ringwarden) 1.01' <<<"$out" || fail "--version printed: $out"

out=$(TERM=dumb "$korvel" --help /G:M </dev/null) || fail "--help ended with $?"
grep -q '^Usage: korvel \[SWITCH\]\.\.\.$' <<<"$out" || fail "--help printed no usage line"
grep -q 'korvel(1)' <<<"$out" || fail "--help does not name the manual page"

# Written to a full disk, the text is lost: that is an error, not a success.
if [ -w /dev/full ]; then
    if "$korvel" --version >/dev/full 2>/dev/null; then fail "--version on a full disk ended with 0"; fi
fi

# After the first argument --version is one more ignored word: the program
# starts, and here ends at once on the unusable terminal.
set +e
TERM=dumb "$korvel" /X --version </dev/null >/dev/null 2>&1
code=$?
set -e
[ "$code" = 1 ] || fail "--version as a later word ended with $code, not the terminal's 1"
echo ok
