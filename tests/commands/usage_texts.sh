#!/usr/bin/env bash
# build.sh and tools/scenario-files say how to use them: build.sh --help, an
# unknown verb and a bad fuzz time print the usage before anything is
# installed or built (a scratch copy of build.sh, beside no project, shows
# that), and tools/scenario-files without its arguments prints its usage line.
#   tests/commands/usage_texts.sh SOURCE_DIR BUILD_DIR KORVEL
set -euo pipefail
source_dir=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
scratch=$(mktemp -d "${TMPDIR:-/tmp}/korvel-usage-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cp "$source_dir/build.sh" "$scratch/build.sh"

out=$(bash "$scratch/build.sh" --help) || fail "build.sh --help ended with $?"
grep -q '^usage: ./build.sh' <<<"$out" || fail "build.sh --help printed: $out"
for verb in run test sanitize fuzz build package; do grep -q "^  $verb" <<<"$out" || fail "the usage lacks $verb"; done

set +e
err=$(bash "$scratch/build.sh" tset 2>&1 >/dev/null)
code=$?
set -e
[ "$code" = 2 ] || fail "build.sh with an unknown verb ended with $code"
grep -q 'unknown verb "tset"' <<<"$err" || fail "build.sh tset said: $err"
grep -q '^usage: ./build.sh' <<<"$err" || fail "build.sh tset printed no usage"
[ "$(ls "$scratch")" = build.sh ] || fail "build.sh tset made files: $(ls "$scratch")"

# fuzz takes one whole number of seconds, checked before anything is done.
for args in "fuzz 0" "fuzz 2x" "fuzz -5" "fuzz 20 40"; do
    set +e
    # shellcheck disable=SC2086
    err=$(bash "$scratch/build.sh" $args 2>&1 >/dev/null)
    code=$?
    set -e
    [ "$code" = 2 ] || fail "build.sh $args ended with $code"
    grep -q 'fuzz wants a number of seconds' <<<"$err" || fail "build.sh $args said: $err"
    [ "$(ls "$scratch")" = build.sh ] || fail "build.sh $args made files: $(ls "$scratch")"
done

for args in "" "only-one"; do
    set +e
    # shellcheck disable=SC2086
    err=$("$source_dir/tools/scenario-files" $args 2>&1 >/dev/null)
    code=$?
    set -e
    [ "$code" = 2 ] || fail "tools/scenario-files $args ended with $code"
    grep -q '^usage: tools/scenario-files SCENARIO DIR' <<<"$err" || fail "tools/scenario-files $args said: $err"
done
echo ok
