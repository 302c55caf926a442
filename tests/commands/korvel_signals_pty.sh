#!/usr/bin/env bash
# Every signal whose default action ends the process, sent to korvel while
# it monitors on a pseudo-terminal that plays the modem and with call
# forwarding switched on: the terminal gets its modes back, the port's lock
# file goes, the forwarding line is written, and the process ends as the
# signal would end it. SIGPIPE is ignored. A port that could not be had is
# named on a signal's way out as on the normal end. One run of korvel per
# signal, all at once, each on a terminal and a modem of its own; a small
# Python program holds the masters, so every step waits for what korvel
# does, not for a time.
#   tests/commands/korvel_signals_pty.sh SOURCE_DIR BUILD_DIR KORVEL
set -euo pipefail
korvel=$(readlink -f "$3")
if ! command -v python3 >/dev/null; then
    echo "SKIP: python3 is not installed, so no pty can be played"
    exit 77
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/korvel-signals-XXXXXX")
trap 'rm -rf "$work"' EXIT

python3 - "$korvel" "$work" <<'PY'
import fcntl, os, pty, select, signal, struct, subprocess, sys, termios, time

korvel, work = sys.argv[1], sys.argv[2]
failures = []

def fail(text):
    failures.append(text)

# The defaults, with forwarding on to 555-0100 all day on every day.
DEFAULTS = ["COMPORT= 1 ", "MODEM INIT STRING=", "ANSWERING MACHINE ANSWERS ON RING COUNT= 4 ",
            "LOG ANSWERING MACHINE CALLS= 0 ", "LOG ALL CALLS= 0 ", "LOG FILE NAME$=TOLVERN.LOG",
            "RESET LOG FILE= 1 ", "FORWARDING=-1 ", "NOTIFY= 0 ", "ANSWER, BEEP, HANGUP= 0 ",
            "FORWARD SCHEDULE/NUMBERS"] + [' 0  1439 "555-0100"'] * 7 + \
           ["NOTIFY SCHEDULE/NUMBERS"] + [' 0  0 ""'] * 7 + \
           ["ANSWER, BEEP, HANGUP SCHEDULE"] + [" 0  0 "] * 7 + \
           ["WAKE-UP SCHEDULE"] + [' 0  0 ""'] * 7 + \
           ["ABORT SCHEDULE"] + [" 0  0 "] * 7 + \
           ["WAKE UP= 0 ", "ABORT= 0 ", "FOREGROUND COLOR= 1 ", "BACKGROUND COLOR= 7 ", "DELAY ADJUST= 0 ",
            "PRIVATE FORWARDING= 0 ", "NOTIFY MESSAGE=", "RING CADENCE= 1 ",
            "LL/SS/LS RING1, PAUSE1, RING2, PAUSE2"] + [" 86399  86399  86399  86399 "] * 3 + \
           ["MAXIMUM NOTIFY ATTEMPTS= 3 ", "MINIMUM NOTIFY ATTEMPTS= 3 ", "TYPE OF DIAL= 1 ", "FALLBACK= 1 "]
assert len(DEFAULTS) == 66
CONFIG = "".join(l + "\r\n" for l in DEFAULTS).encode()

# The first start of a build shows the introduction; this one has been seen.
state = os.path.join(work, "state")
os.makedirs(os.path.join(state, "korvel"))
st = os.stat(korvel)
with open(os.path.join(state, "korvel", "seen-programs"), "w") as f:
    f.write("%d:%d:%d:%d.%d\t%s\n" % (st.st_dev, st.st_ino, st.st_size, st.st_mtime_ns // 10**9,
                                      st.st_mtime_ns % 10**9, korvel))

def sig(name):
    return getattr(signal, name)

class Run:
    """korvel /G:M on a terminal of its own, COM1 a pty modem or a missing device."""

    def __init__(self, name, signals, modem=True):
        self.name, self.signals = name, signals
        self.dir = os.path.join(work, name)
        os.makedirs(self.dir)
        with open(os.path.join(self.dir, "TOLVERN.CFG"), "wb") as f:
            f.write(CONFIG)
        self.term, self.term_slave = pty.openpty()
        fcntl.ioctl(self.term_slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        self.modes = termios.tcgetattr(self.term_slave)
        if modem:
            self.modem, modem_slave = pty.openpty()
            self.device = os.ttyname(modem_slave)
            os.close(modem_slave)
        else:
            self.modem, self.device = None, os.path.join(self.dir, "ttyGONE")
        self.lock = "/var/lock/LCK.." + self.device[len("/dev/"):].replace("/", "_")
        self.screen = self.line = b""
        self.err_path = os.path.join(self.dir, "stderr")
        env = dict(HOME=work, XDG_STATE_HOME=state, PATH="/usr/bin:/bin", TERM="xterm",
                   KORVEL_COM1=self.device, LANG="C.UTF-8")
        slave = self.term_slave

        def own_terminal():
            os.setsid()
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)

        with open(self.err_path, "wb") as err:
            self.proc = subprocess.Popen([korvel, "/G:M"], cwd=self.dir, env=env, stdin=slave, stdout=slave,
                                         stderr=err, preexec_fn=own_terminal, close_fds=True)

    def fds(self):
        return [fd for fd in (self.term, self.modem) if fd is not None]

    def take(self, fd):
        try:
            data = os.read(fd, 65536)
        except OSError:
            return
        if fd == self.term:
            self.screen += data
        else:
            self.line += data

runs = []
for name in ["SIGHUP", "SIGINT", "SIGQUIT", "SIGTERM", "SIGUSR1", "SIGUSR2", "SIGALRM", "SIGXCPU", "SIGXFSZ",
             "SIGPROF", "SIGVTALRM", "SIGSYS", "SIGPWR", "SIGSTKFLT", "SIGIO"]:
    runs.append(Run(name, [sig(name)]))
runs.append(Run("SIGRTMIN", [signal.SIGRTMIN]))
runs.append(Run("SIGRTMAX", [signal.SIGRTMAX]))
# Ignored: the program goes on, and a SIGTERM after it ends it as before.
runs.append(Run("SIGPIPE", [signal.SIGPIPE, signal.SIGTERM]))
# A port that could not be had: its reason is written on the way out too.
gone = Run("reason", [signal.SIGUSR1], modem=False)
runs.append(gone)

def pump(until, seconds):
    """Reads every master until until() holds, at most `seconds`."""
    deadline = time.monotonic() + seconds
    while not until():
        left = deadline - time.monotonic()
        if left <= 0:
            return False
        fds = [fd for r in runs for fd in r.fds()]
        ready, _, _ = select.select(fds, [], [], left)
        for r in runs:
            for fd in r.fds():
                if fd in ready:
                    r.take(fd)
    return True

def forwarding_on(r):
    return b"ATDT72#555-0100" in r.line if r.modem is not None else b"not found" in r.screen

if not pump(lambda: all(forwarding_on(r) or r.proc.poll() is not None for r in runs), 60):
    for r in runs:
        if not forwarding_on(r):
            fail("%s: forwarding was never switched on (the modem heard %r)" % (r.name, r.line[-200:]))

locks = os.access("/var/lock", os.W_OK)
for r in runs:
    if r.proc.poll() is not None:
        fail("%s: korvel ended early with %d: %s" % (r.name, r.proc.returncode, open(r.err_path).read()))
        continue
    if locks and r.modem is not None and not os.path.exists(r.lock):
        fail("%s: no lock file %s while monitoring" % (r.name, r.lock))
    if termios.tcgetattr(r.term_slave)[3] & termios.ICANON:
        fail("%s: the terminal was not in the program's modes while it ran" % r.name)
    # Sent in order: an ignored signal that ended the program would show
    # in the exit status instead of the last one's.
    for s in r.signals:
        r.proc.send_signal(s)

pump(lambda: all(r.proc.poll() is not None for r in runs), 30)
for r in runs:
    if r.proc.poll() is None:
        r.proc.kill()
        fail("%s: the program did not end" % r.name)
        continue
    last = r.signals[-1]
    if r.proc.returncode != -last:
        fail("%s: ended with %d, not by signal %d (the shell's %d)" % (r.name, r.proc.returncode, last, 128 + last))
    if termios.tcgetattr(r.term_slave)[:4] != r.modes[:4]:
        fail("%s: the terminal modes were not put back" % r.name)
    if os.path.exists(r.lock):
        fail("%s: the lock file %s was left behind" % (r.name, r.lock))
    err = open(r.err_path, "rb").read().decode(errors="replace")
    if r.modem is not None:
        if err.count("Call forwarding was left on 555-0100\n") != 1:
            fail("%s: standard error has no forwarding line, once: %r" % (r.name, err))
    elif "korvel: COM1 is %s: " % r.device not in err:
        fail("%s: the port's reason is not on standard error: %r" % (r.name, err))

if failures:
    print("FAIL:\n  " + "\n  ".join(failures), file=sys.stderr)
    sys.exit(1)
print("ok")
PY
