#!/usr/bin/env bash
# The screening lists from a shell, as the real program edits and reads
# them: --block, --allow and --unlist change the files that korvel.conf's
# [screening] names (beside it by default) and keep what else they hold;
# --lists prints them with their warnings; a list that is a FIFO, a
# directory or 1 GiB is refused at once, and a number or a text from the
# command line never reaches a file or the terminal raw.
#   tests/commands/korvel_lists.sh SOURCE_DIR BUILD_DIR KORVEL
set -euo pipefail
korvel=$3
fail() { echo "FAIL: $*" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/korvel-lists-XXXXXX")
trap 'rm -rf "$work"' EXIT
export HOME=$work XDG_STATE_HOME=$work/state XDG_CONFIG_HOME=$work/config
unset KORVEL_CONF KORVEL_COM1 KORVEL_COM2 KORVEL_COM3 KORVEL_COM4 KORVEL_ON_CALL
cd "$work"

run() {  # run WORDS...: sets out, err and code; nothing may wait on anything
    set +e
    out=$(TERM=dumb timeout 20 "$korvel" "$@" </dev/null 2>"$work/err")
    code=$?
    set -e
    err=$(cat "$work/err")
    [ "$code" != 124 ] || fail "korvel $* did not end"
}

# Without a korvel.conf the lists are in the user's own folder.
mkdir -p config/korvel
run --block "+1 555 123 4567" car warranty
[ "$code" = 0 ] || fail "--block ended with $code: $err"
grep -qx "+1 555 123 4567 car warranty  # added $(date +%F)" config/korvel/blocked.txt ||
    fail "the user's block list holds: $(cat config/korvel/blocked.txt)"

# With one, beside it; its country makes spellings one number.
printf '[screening]\nmode = "block-listed"\ncountry = "1"\n' >korvel.conf
printf '# my list\r\n1900* premium\r\nhello\r\n' >blocked.txt
run --block "1 555 123 4567" again
[ "$code" = 0 ] || fail "--block ended with $code: $err"
[ "$out" = "added to the block list blocked.txt (line 4): 1 555 123 4567 again  # added $(date +%F)" ] ||
    fail "--block said: $out"
run --block 5551234567
{ [ "$code" = 0 ] && grep -q 'is on the block list blocked.txt already (line 4' <<<"$out"; } || fail "a second --block: $out"
[ "$(grep -c . blocked.txt)" = 4 ] || fail "the number was added twice: $(cat blocked.txt)"
head -1 blocked.txt | grep -q $'^# my list\r$' || fail "the comment or the line end was lost: $(od -c blocked.txt)"
run --allow 5550142 $'Aunt\e[2J May\n# not a comment'
[ "$code" = 0 ] || fail "--allow ended with $code: $err"
[ "$(cat allowed.txt)" = "5550142 \"Aunt May # not a comment\"  # added $(date +%F)" ] ||
    fail "the allow list holds: $(od -c allowed.txt)"

run --lists
[ "$code" = 0 ] || fail "--lists ended with $code: $err"
grep -qx 'screening: mode "block-listed", country "1"' <<<"$out" || fail "--lists: $out"
grep -qx '  line 2: 1900\*  (the numbers beginning 900)  premium' <<<"$out" || fail "--lists: $out"
grep -qx '  line 4: 1 555 123 4567  (the number 5551234567)  again' <<<"$out" || fail "--lists: $out"
grep -q '^  warning: blocked.txt:3: "hello" is none of' <<<"$out" || fail "--lists warned of nothing: $out"
grep -qx '  line 1: 5550142  (the number 5550142)  Aunt May # not a comment' <<<"$out" || fail "--lists: $out"
! grep -q $'\e' <<<"$out" || fail "--lists printed an escape"

run --unlist "+1 555 123 4567"
{ [ "$code" = 0 ] && [ "$out" = "taken off the block list blocked.txt: line 4" ]; } || fail "--unlist: $code $out $err"

# What is no number is refused before anything is done.
before=$(cat blocked.txt)
for number in "" "(555) 123-4567" "last" $'555\e[31m' "12345678901234567890123456789012345"; do
    run --block "$number" x
    [ "$code" = 2 ] || fail "--block \"$number\" ended with $code"
    grep -q 'is not a number to list\|wants a NUMBER' <<<"$err" || fail "--block \"$number\" said: $err"
    ! grep -q $'\e' <<<"$err" || fail "an escape reached the terminal"
done
run /G:M --block 5551234
{ [ "$code" = 2 ] && grep -q '"--block" is taken only as the first argument' <<<"$err"; } || fail "late --block: $err"
[ "$(cat blocked.txt)" = "$before" ] || fail "a refused number changed the list"

# A list that is no plain file, or far too large, is refused at once.
rm blocked.txt
mkfifo blocked.txt
run --lists
{ [ "$code" = 1 ] && grep -q 'cannot be read (it is not a plain file' <<<"$out"; } || fail "a FIFO: $code $out"
run --block 5551234
{ [ "$code" = 1 ] && grep -q 'cannot be changed: it is not a plain file' <<<"$err"; } || fail "a FIFO: $code $err"
[ -p blocked.txt ] || fail "the FIFO was replaced"
rm blocked.txt
mkdir blocked.txt
run --block 5551234
{ [ "$code" = 1 ] && grep -q 'cannot be changed: it is a directory' <<<"$err"; } || fail "a directory: $code $err"
rmdir blocked.txt
truncate -s 1G blocked.txt
run --lists
{ [ "$code" = 1 ] && grep -q 'cannot be read (it is larger than 16 MiB)' <<<"$out"; } || fail "1 GiB: $code $out"
run --block 5551234
{ [ "$code" = 1 ] && grep -q 'cannot be changed: it is larger than 16 MiB' <<<"$err"; } || fail "1 GiB: $code $err"
rm blocked.txt

# A list named in korvel.conf that is not there is said; a list in a
# directory that is not there cannot be written.
printf '[screening]\nblock-list = "lists/spam.txt"\n' >korvel.conf
run --lists
grep -qx 'block list lists/spam.txt: not there, so no caller is on it' <<<"$out" || fail "a missing list: $out"
run --block 5551234
{ [ "$code" = 1 ] && grep -q 'lists/spam.txt cannot be written: its directory does not exist' <<<"$err"; } ||
    fail "a missing directory: $code $err"
echo ok
