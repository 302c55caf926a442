#!/usr/bin/env bash
# korvel-sim as a user meets it: a bad argument, a scenario that is no file
# or has a bad line, or a --dir it cannot make ends with 2 and a message
# naming the file (and the line); its own temporary directory is removed
# after the run unless --keep keeps it (its path on the first line).
#   tests/commands/korvel_sim_args.sh SOURCE_DIR BUILD_DIR KORVEL
set -euo pipefail
sim=$2/korvel-sim
fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/korvel-sim-args-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
printf 'until +1\n' >ok.scn
printf '# two lines\nat +1e300 screen\n' >bad.scn
touch plain

# Each: the arguments, then the message on standard error.
cases=(
    "--dir|korvel-sim: --dir wants a value"
    "ok.scn --dir|korvel-sim: --dir wants a value"
    "--week|korvel-sim: --week wants a value"
    ".|korvel-sim: .: a directory, not a scenario file"
    "none.scn|korvel-sim: none.scn: cannot be read: No such file or directory"
    "bad.scn|korvel-sim: bad.scn: line 2: bad time \"+1e300\" (want +SECONDS[.fff])"
    "--dir plain/run ok.scn|korvel-sim: ok.scn: cannot create the directory plain/run: Not a directory"
    "|korvel-sim: no scenario file given"
)
for entry in "${cases[@]}"; do
    args=${entry%%|*} message=${entry#*|}
    set +e
    # shellcheck disable=SC2086
    err=$("$sim" $args 2>&1 >/dev/null)
    code=$?
    set -e
    [ "$code" = 2 ] || fail "korvel-sim $args ended with $code"
    [ "$(head -1 <<<"$err")" = "$message" ] || fail "korvel-sim $args said: $err"
done

mkdir tmp
TMPDIR=$work/tmp "$sim" ok.scn >out || fail "a run ended with $?"
[ -z "$(ls tmp)" ] || fail "the temporary directory was left: $(ls tmp)"
grep -q "^09:00:00.000 START .* dir \"$work/tmp/korvel-sim-" out || fail "no directory on the first line: $(head -1 out)"
TMPDIR=$work/tmp "$sim" --keep ok.scn >out || fail "a run with --keep ended with $?"
kept=$(sed -n 's/.* dir "\(.*\)"$/\1/p' out | head -1)
{ [ -d "$kept" ] && [ "$(dirname "$kept")" = "$work/tmp" ]; } || fail "--keep did not keep the directory on the first line: $kept"
echo ok
