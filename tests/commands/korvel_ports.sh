#!/usr/bin/env bash
# korvel --ports answers before the terminal is touched (TERM=dumb, no
# terminal), with a line per COM port and the configured port's line, and
# ends with 0 when the configured port can be had, 1 when it cannot; a word
# after it other than --probe is refused with 2. As a later argument it is
# refused with 2 as well.
#   tests/commands/korvel_ports.sh SOURCE_DIR BUILD_DIR KORVEL
set -euo pipefail
source_dir=$1 korvel=$3
fail() { echo "FAIL: $*" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/korvel-ports-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
export HOME=$work XDG_STATE_HOME=$work/state TERM=dumb
# Every port named, so that the machine's own serial ports play no part.
export KORVEL_COM1=$work/ttyUSB1 KORVEL_COM2=$work/ttyUSB2 KORVEL_COM3=$work/ttyUSB3 KORVEL_COM4=$work/ttyUSB4
line=sim:$source_dir/docs/demo-line.scn

# ports WORDS...: runs korvel --ports WORDS; sets out, err and code.
ports() {
    set +e
    out=$("$korvel" --ports "$@" </dev/null 2>"$work/errors")
    code=$?
    set -e
    err=$(cat "$work/errors")
}

ports
[ "$code" = 1 ] || fail "a missing COM1 ended with $code"
[ -z "$err" ] || fail "--ports wrote to standard error: $err"
expected="COM1  $work/ttyUSB1  (KORVEL_COM1)  does not exist
COM2  $work/ttyUSB2  (KORVEL_COM2)  does not exist
COM3  $work/ttyUSB3  (KORVEL_COM3)  does not exist
COM4  $work/ttyUSB4  (KORVEL_COM4)  does not exist
configured: COM1 (no TOLVERN.CFG here): not usable"
[ "$out" = "$expected" ] || fail "--ports printed:
$out"

KORVEL_COM1=$line ports
[ "$code" = 0 ] || fail "a simulated COM1 ended with $code: $out"
grep -qx "COM1  $line  (KORVEL_COM1)  simulated line" <<<"$out" || fail "the simulated COM1: $out"

# The probe: the simulated modem answers as it answers the program.
KORVEL_COM1=$line ports --probe
[ "$code" = 0 ] || fail "--probe of a simulated COM1 ended with $code: $out $err"
grep -qx "COM1  $line  (KORVEL_COM1)  simulated line; modem answers OK" <<<"$out" || fail "the probe said: $out"

# The configured port is the COMPORT= of TOLVERN.CFG here (COM2 in the example).
cp "$source_dir/docs/example.cfg" TOLVERN.CFG
KORVEL_COM2=$line ports
[ "$code" = 0 ] || fail "a usable COM2 configured ended with $code"
[ "$(tail -n 1 <<<"$out")" = "configured: COM2 (COMPORT= of TOLVERN.CFG): usable" ] || fail "configured: $out"
KORVEL_COM1=$line ports
[ "$code" = 1 ] || fail "a usable COM1 with COM2 configured ended with $code"
[ "$(tail -n 1 <<<"$out")" = "configured: COM2 (COMPORT= of TOLVERN.CFG): not usable" ] || fail "configured: $out"
rm TOLVERN.CFG

ports --probe /G:M
[ "$code" = 2 ] || fail "--ports with another word ended with $code"
[ -z "$out" ] || fail "a refused --ports printed: $out"
[ "$err" = 'korvel: --ports takes only --probe, not "/G:M"' ] || fail "a refused --ports said: $err"

# A simulated line whose file is a FIFO or a folder: refused at once, with
# --probe too, and by the program itself; nothing waits on the FIFO.
mkfifo "$work/line.fifo"
mkdir "$work/line.folder"
for file in "$work/line.fifo" "$work/line.folder"; do
    KORVEL_COM1=sim:$file ports --probe
    [ "$code" = 1 ] || fail "--probe of a simulated line on $file ended with $code: $out $err"
    grep -qx "COM1  sim:$file  (KORVEL_COM1)  simulated line, its file is not a regular file" <<<"$out" ||
        fail "--probe of a simulated line on $file said: $out"
    set +e
    err=$(KORVEL_COM1=sim:$file timeout 20 "$korvel" </dev/null 2>&1 >/dev/null)
    code=$?
    set -e
    [ "$code" = 1 ] || fail "the program on a simulated line on $file ended with $code: $err"
    { grep -q "$file" <<<"$err" && grep -Eq "not a regular file|a directory" <<<"$err"; } ||
        fail "the program on a simulated line on $file said: $err"
done
rm -r "$work/line.fifo" "$work/line.folder"

# After the first argument --ports is refused: nothing starts.
set +e
"$korvel" /X --ports </dev/null >/dev/null 2>&1
code=$?
set -e
[ "$code" = 2 ] || fail "--ports as a later word ended with $code, not 2"
[ "$(ls "$work")" = errors ] || fail "--ports left files behind: $(ls "$work")"
echo ok
