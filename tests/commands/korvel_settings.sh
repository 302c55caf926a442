#!/usr/bin/env bash
# korvel.conf as the real program reads it: a file that cannot be used ends
# the run with 1 and its one line before any terminal or port is touched
# (here TERM=dumb, which would otherwise end it with the terminal's message);
# an unknown key is a warning and the run goes on; --settings prints what is
# in force, the environment over the file, and its text reads back.
#   tests/commands/korvel_settings.sh SOURCE_DIR BUILD_DIR KORVEL
set -euo pipefail
korvel=$3
fail() { echo "FAIL: $*" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/korvel-settings-XXXXXX")
trap 'rm -rf "$work"' EXIT
# Nothing of the machine's own settings plays a part.
export HOME=$work XDG_STATE_HOME=$work/state XDG_CONFIG_HOME=$work/config
unset KORVEL_CONF KORVEL_COM1 KORVEL_COM2 KORVEL_COM3 KORVEL_COM4 KORVEL_ON_CALL
cd "$work"

run() {  # run WORDS...: sets out, err and code
    set +e
    out=$(TERM=dumb "$korvel" "$@" </dev/null 2>"$work/err")
    code=$?
    set -e
    err=$(cat "$work/err")
}

# A bad value: exit 1, one line naming the file, line and column, and no word of the terminal.
printf '[ports]\nCOM1 = "/dev/ttyS0"\n[line]\ncaller-id = "yes"\n' >korvel.conf
for words in "/G:M" "--ports" "--settings"; do
    run $words
    [ "$code" = 1 ] || fail "$words with a bad korvel.conf ended with $code"
    [ "$err" = 'korvel: korvel.conf:4:13: [line] caller-id must be true or false, not a string' ] ||
        fail "$words said: $err"
done

# An unknown key: a warning, and the run goes on (here to the terminal's end).
printf '[line]\ncaller-idd = true\n' >korvel.conf
run /G:M
[ "$code" = 1 ] || fail "the run with an unknown key ended with $code"
grep -qx 'korvel: korvel.conf:2:1: warning: unknown key "caller-idd" in \[line\], ignored; did you mean caller-id?' <<<"$err" ||
    fail "no warning for an unknown key: $err"
grep -q 'terminal' <<<"$err" || fail "the run with an unknown key did not go on to the terminal: $err"

# The user's file is found when there is none here; the environment wins over it.
rm korvel.conf
mkdir -p config/korvel
printf '[ports]\nCOM2 = "/dev/ttyUSB1"\n[call-command]\ncommand = "from-file"\n' >config/korvel/korvel.conf
KORVEL_ON_CALL=notify-call run --settings
[ "$code" = 0 ] || fail "--settings ended with $code: $err"
grep -qx "# Read from $work/config/korvel/korvel.conf." <<<"$out" || fail "--settings does not name its file: $out"
grep -qx "COM2 = \"/dev/ttyUSB1\"  # $work/config/korvel/korvel.conf:2" <<<"$out" || fail "COM2: $out"
grep -qx 'command = "notify-call"  # environment KORVEL_ON_CALL' <<<"$out" || fail "the command: $out"
grep -qx 'ring-source = "indicator"  # default' <<<"$out" || fail "ring-source: $out"

# What the machine shows to be wrong with them is a warning each, after
# the settings: here the device is not there and the command is no program.
[ "$err" = "korvel: $work/config/korvel/korvel.conf:2: warning: [ports] COM2 \"/dev/ttyUSB1\" is not there: plug the modem in, or name its device (korvel --ports lists the serial ports)
korvel: KORVEL_ON_CALL: warning: [call-command] command \"notify-call\" is no program found in PATH ($PATH): give the program's full path" ] ||
    fail "--settings warned: $err"

# What it printed, read back, gives the same settings (the origins aside),
# and no warning of its reading.
printf '%s\n' "$out" >again.conf
KORVEL_CONF=$work/again.conf run --settings
{ [ "$code" = 0 ] && ! grep -q 'warning: unknown' <<<"$err"; } || fail "the printed settings do not read back: $err"
strip() { sed -e 's/  # .*$//' -e '/^#/d'; }
[ "$(strip <<<"$out")" = "$(strip <again.conf)" ] || fail "the printed settings read back otherwise"

run --settings extra
[ "$code" = 2 ] || fail "--settings extra ended with $code"

# KORVEL_CONF naming nothing is an error, not the defaults.
KORVEL_CONF=$work/none.conf run --settings
{ [ "$code" = 1 ] && [ "$err" = "korvel: $work/none.conf (KORVEL_CONF): cannot be read: No such file or directory" ]; } ||
    fail "KORVEL_CONF naming nothing: $code $err"
echo ok
