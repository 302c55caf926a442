#!/usr/bin/env bash
# The example screening lists read with no warning as the lists of a
# korvel.conf, each entry in the form it is compared in, and the list
# options find their numbers in them in other spellings.
#   tests/examples/screening_lists.sh SOURCE_DIR BUILD_DIR KORVEL
set -euo pipefail
source_dir=$1 korvel=$3
fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/korvel-example-lists-XXXXXX")
trap 'rm -rf "$work"' EXIT
export HOME=$work XDG_STATE_HOME=$work/state XDG_CONFIG_HOME=$work/config
unset KORVEL_CONF
cd "$work"
cp "$source_dir/examples/blocked.txt" "$source_dir/examples/allowed.txt" .
printf '[screening]\nmode = "block-listed"\ncountry = "1"\n' >korvel.conf

out=$("$korvel" --lists </dev/null) || fail "--lists ended with $?"
! grep -q '^  warning:' <<<"$out" || fail "the examples have bad lines: $out"
grep -qx 'block list blocked.txt: 6 entries' <<<"$out" || fail "the block list: $out"
grep -qx 'allow list allowed.txt: 3 entries' <<<"$out" || fail "the allow list: $out"
for line in '  line 8: +1 555 010 0199  (the number 5550100199)  car warranty' \
            '  line 13: 1900\*  (the numbers beginning 900)  premium rate' \
            '  line 20: anonymous  (a number withheld as anonymous)' \
            '  line 9: 555.010.0123  (the number 5550100123)  Dr. Patel'; do
    grep -qx "$line" <<<"$out" || fail "no \"$line\" in: $out"
done
out=$("$korvel" --block 5550100188 </dev/null) || fail "--block ended with $?"
grep -q 'is on the block list blocked.txt already (line 9: (555) 010-0188)' <<<"$out" || fail "--block: $out"
cmp -s blocked.txt "$source_dir/examples/blocked.txt" || fail "--block changed a list that has the number"
echo ok
