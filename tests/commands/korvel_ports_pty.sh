#!/usr/bin/env bash
# korvel --ports --probe on a pseudo-terminal that plays the modem: a modem
# that answers OK gives exit code 0; a probe that a signal ends while it
# waits for the reply leaves no lock file behind. A small Python program
# holds the pty's master and starts korvel, so that every step waits for
# what korvel does, not for a time.
#   tests/commands/korvel_ports_pty.sh SOURCE_DIR BUILD_DIR KORVEL
set -euo pipefail
korvel=$3
if ! command -v python3 >/dev/null; then
    echo "SKIP: python3 is not installed, so no pty can be played"
    exit 77
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/korvel-ports-pty-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
export HOME=$work XDG_STATE_HOME=$work/state TERM=dumb
export KORVEL_COM2=$work/ttyUSB2 KORVEL_COM3=$work/ttyUSB3 KORVEL_COM4=$work/ttyUSB4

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

def start(name):
    env = dict(os.environ, KORVEL_COM1=name)
    return subprocess.Popen([korvel, "--ports", "--probe"], env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

def heard(master, want, seconds=10):
    got = b""
    while want not in got:
        ready, _, _ = select.select([master], [], [], seconds)
        if not ready:
            fail("korvel never sent %r (got %r)" % (want, got))
        got += os.read(master, 256)
    return got

locks = os.access("/var/lock", os.W_OK)

# A modem that answers: COM1 is usable.
master, slave, name, lock = modem()
k = start(name)
heard(master, b"AT\r")
if locks and not os.path.exists(lock):
    fail("the probe took no lock file " + lock)
os.write(master, b"AT\r\r\nOK\r\n")
out, err = k.communicate(timeout=20)
if k.returncode != 0:
    fail("a modem that answers gave exit code %d: %s %s" % (k.returncode, out, err))
first = out.splitlines()[0]
if first != "COM1  %s  (KORVEL_COM1)  exists, may be opened, not locked; modem answers OK" % name:
    fail("the probe said: " + first)
if out.splitlines()[-1] != "configured: COM1 (no TOLVERN.CFG here): usable":
    fail("the configured port's line: " + out)
if os.path.exists(lock):
    fail("the lock file was left behind: " + lock)

# A signal while the probe waits: the port is let go as on every way out.
master, slave, name, lock = modem()
k = start(name)
heard(master, b"AT\r")
k.send_signal(signal.SIGTERM)
out, err = k.communicate(timeout=20)
if k.returncode != -signal.SIGTERM:
    fail("SIGTERM during the probe gave %d" % k.returncode)
if os.path.exists(lock):
    fail("SIGTERM during the probe left the lock file " + lock)
print("ok")
PY
