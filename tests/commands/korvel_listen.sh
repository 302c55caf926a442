#!/usr/bin/env bash
# korvel --listen: on a pseudo-terminal that plays a modem (a pty has no
# modem-status lines, so only the modem's words can tell a call), and on a
# simulated line whose modem's RI never reaches the computer. Each check
# ends at its time limit of a few seconds; a signal while it listens leaves
# no lock file behind; words after --listen other than a number of seconds
# give exit code 2. A small Python program holds the pty's master and
# starts korvel, so that the modem answers each command as it comes.
#   tests/commands/korvel_listen.sh SOURCE_DIR BUILD_DIR KORVEL
set -euo pipefail
korvel=$3
if ! command -v python3 >/dev/null; then
    echo "SKIP: python3 is not installed, so no pty can be played"
    exit 77
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/korvel-listen-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
export HOME=$work XDG_STATE_HOME=$work/state TERM=dumb

fail() { echo "FAIL: $*" >&2; exit 1; }

for words in "0" "soon" "30 40" "99999"; do
    set +e
    # shellcheck disable=SC2086
    err=$("$korvel" --listen $words 2>&1 >/dev/null)
    code=$?
    set -e
    [ "$code" = 2 ] || fail "--listen $words gave exit code $code"
    case "$err" in
        "korvel: --listen takes one number of seconds from 1 to 3600, not \"$words\"") ;;
        *) fail "--listen $words said: $err" ;;
    esac
done

# A simulated line: RING in words, RI never changes. korvel.conf's
# ringing-ends-after says when the call has ended, as it does for monitoring.
cat > line.scn <<'SCN'
cadence LL 0.5 1.0
modem COM1 no-ri
at +0.5 call LL 2 from 5551234 "SMITH JOHN"
SCN
printf '[line]\nringing-ends-after = 2\n' > korvel.conf
set +e
KORVEL_COM1=sim:$work/line.scn "$korvel" --listen 5 > sim.out 2> sim.err
code=$?
set -e
[ "$code" = 0 ] || fail "the simulated line gave exit code $code: $(cat sim.out sim.err)"
grep -q '^verdict: RI did not change while the modem said RING 2 times: use ring-source = "words"$' sim.out ||
    fail "no words verdict: $(cat sim.out)"
grep -q 'modem: caller number "5551234"$' sim.out || fail "the caller's number was not shown: $(cat sim.out)"
grep -q '^  caller-id-command = "AT+VCID=1"$' sim.out || fail "no caller-ID command to use: $(cat sim.out)"
grep -q '\] the call has ended (2 s without a ring)$' sim.out || fail "ringing-ends-after was not used: $(cat sim.out)"

# korvel.conf names the port and a cadence-report command: that one is tried alone.
printf '[ports]\nCOM1 = "sim:%s/line.scn"\n[line]\ncadence-report-command = "AT-SDR=0"\n' "$work" > korvel.conf
set +e
"$korvel" --listen 1 > conf.out 2> conf.err
set -e
grep -q '^\[ *[0-9.]* s\] AT-SDR=0: OK$' conf.out || fail "the command of korvel.conf was not tried: $(cat conf.out conf.err)"
if grep -q 'ATS41=1' conf.out; then fail "the common cadence-report commands were tried too: $(cat conf.out)"; fi
rm korvel.conf

python3 - "$korvel" <<'PY'
import os, pty, select, signal, subprocess, sys

korvel = sys.argv[1]

def fail(text):
    print("FAIL: " + text, file=sys.stderr)
    sys.exit(1)

def modem():
    master, slave = pty.openpty()
    name = os.ttyname(slave)
    lock = "/var/lock/LCK.." + name[len("/dev/"):].replace("/", "_")
    return master, slave, name, lock

def start(name, seconds):
    env = dict(os.environ, KORVEL_COM1=name)
    return subprocess.Popen([korvel, "--listen", str(seconds)], env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

# Answers each command line as this modem does, until it has answered `last`.
REPLIES = {b"ATZ": b"OK", b"ATX4S0=0E0Q0V1": b"OK", b"AT+VCID=1": b"ERROR", b"AT#CID=1": b"OK",
           b"ATS41=1": b"ERROR", b"AT-SDR=7": b"ERROR", b"AT+VDR=1,0": b"ERROR"}

def play(master, last):
    got = b""
    while True:
        ready, _, _ = select.select([master], [], [], 10)
        if not ready:
            fail("korvel stopped sending commands (got %r)" % got)
        got += os.read(master, 256)
        while b"\r" in got:
            line, got = got.split(b"\r", 1)
            if line not in REPLIES:
                fail("korvel sent %r" % line)
            os.write(master, b"\r\n" + REPLIES[line] + b"\r\n")
            if line == last:
                return

locks = os.access("/var/lock", os.W_OK)

# A modem that says RING and gives caller ID formatted.
master, slave, name, lock = modem()
k = start(name, 3)
play(master, b"AT+VDR=1,0")
if locks and not os.path.exists(lock):
    fail("the check took no lock file " + lock)
os.write(master, b"\r\nRING\r\n\r\nDATE=1226\r\nTIME=0900\r\nNMBR=5551234\r\nNAME=M\xfcLLER\r\n\r\nRING\r\n")
out, err = k.communicate(timeout=20)
if k.returncode != 0:
    fail("a call in words gave exit code %d: %s %s" % (k.returncode, out, err))
lines = out.splitlines()
want = [
    'verdict: this device cannot report RI, and the modem said RING 2 times: use ring-source = "words"',
    "verdict: caller ID came: use caller-id = true",
    "for korvel.conf:",
    "  [line]",
    '  ring-source = "words"',
    "  caller-id = true",
    '  caller-id-command = "AT#CID=1"',
]
if lines[-len(want):] != want:
    fail("the verdict was:\n" + out)
for needed in ("AT+VCID=1: ERROR", "AT#CID=1: OK", "this device cannot report RI", 'modem: caller name "M\u00fcLLER"'):
    if not any(needed in line for line in lines):
        fail("%r was not printed:\n%s" % (needed, out))
if os.path.exists(lock):
    fail("the lock file was left behind: " + lock)

# A signal while it listens: the port is let go as on every way out.
master, slave, name, lock = modem()
k = start(name, 60)
play(master, b"AT+VDR=1,0")
k.send_signal(signal.SIGTERM)
out, err = k.communicate(timeout=20)
if k.returncode != -signal.SIGTERM:
    fail("SIGTERM while listening gave %d" % k.returncode)
if os.path.exists(lock):
    fail("SIGTERM while listening left the lock file " + lock)
print("ok")
PY
