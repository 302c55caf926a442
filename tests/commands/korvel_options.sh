#!/usr/bin/env bash
# korvel --help (-h) and --version answer before the terminal is touched:
# with no terminal and TERM=dumb (which would end the program with 1), they
# print on standard output and end with 0, wherever they stand. Any other
# argument that begins with "-" is refused with the usage on standard error
# and 2, before anything starts; a "-" inside a DOS switch is no option.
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
grep -q '^Usage: korvel \[--headless\] \[SWITCH\]\.\.\.$' <<<"$out" || fail "--help printed no usage line"
grep -q 'korvel(1)' <<<"$out" || fail "--help does not name the manual page"
[ "$(TERM=dumb "$korvel" -h </dev/null)" = "$out" ] || fail "-h is not --help"
[ "$(TERM=dumb "$korvel" /X --version </dev/null)" = "$(TERM=dumb "$korvel" --version)" ] ||
    fail "--version as a later word does not print the version"

# Written to a full disk, the text is lost: that is an error, not a success.
if [ -w /dev/full ]; then
    if "$korvel" --version >/dev/full 2>/dev/null; then fail "--version on a full disk ended with 0"; fi
fi

# Words that look like options and are none: the usage, 2, nothing started.
while IFS='|' read -r words said; do
    set +e
    # shellcheck disable=SC2086
    out=$(TERM=dumb "$korvel" $words </dev/null 2>"$errors")
    code=$?
    set -e
    [ "$code" = 2 ] || fail "korvel $words ended with $code, not 2"
    [ -z "$out" ] || fail "korvel $words printed on standard output: $out"
    [ "$(head -n 1 "$errors")" = "korvel: $said" ] || fail "korvel $words said: $(head -n 1 "$errors")"
    grep -q '^Usage: korvel' "$errors" || fail "korvel $words gave no usage on standard error"
done <<'CASES'
--verison|unknown option "--verison"
--port|unknown option "--port"
/G:M -x|unknown option "-x"
-|unknown option "-"
/G:M --ports|"--ports" is taken only as the first argument
CASES
[ "$(ls "$work")" = errors ] || fail "a refused start left files behind: $(ls "$work")"

# A DOS switch with "-" inside is a switch: the program starts, and here ends
# at once on the unusable terminal.
set +e
TERM=dumb "$korvel" /C:MY-CFG.CFG </dev/null >/dev/null 2>&1
code=$?
set -e
[ "$code" = 1 ] || fail "a switch with - inside ended with $code, not the terminal's 1"
echo ok
