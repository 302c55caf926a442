#!/usr/bin/env python3
"""A pseudo-terminal that acts as a modem for the end-to-end scripts.

   pty_modem.py DEVICE_FILE HEARD_FILE [RINGS] [--number N] [--name NAME]
                [--events FILE] [--on-signal] [--prompt] [--quiet SECONDS]

Writes the name of its terminal to DEVICE_FILE and every line it is sent to
HEARD_FILE. Every command line (one holding AT) is answered OK. A pty has no
ring indicator, so a call is told in words alone: once a command has turned
result words on (Q0V1) since the last reset (ATZ), a call of RINGS RINGs
(three unless told; R1,R2,... gives each call its count in turn, the last
for every call after) 1.5 s apart, with the caller ID of North America after
the first: NMBR = N (5551234 unless told; N1,N2,... gives each call its
number in turn, the last for every call after) and NAME = NAME (SMITH JOHN
unless told; Python's backslash escapes, \\x1b say, stand for any byte, and
an empty name sends no NAME line). The call starts when the program has sent
no command for a second: its set-up is over then, and a RING that came
during it could be flushed with the replies. SIGUSR1 starts another such
call, once the program has been quiet for a second again; with --prompt,
the quiet before the signal counts too, so that a program quiet for a
second already hears the call's first RING at once. With --on-signal no
call comes of itself: each is one SIGUSR1's, so that a test makes it come
once what is to see it is ready.

A command that takes the line (ATH1, ATA) while a call rings takes the call,
as a real line does: its RINGs still to come are not sent. With --events,
FILE gets a line for each thing that happens, with the monotonic clock's
seconds: "T ring", "T caller-id-end" (the caller ID's last byte was
written), "T command TEXT" (a command line had come whole), "T taken" (the
line was taken while the call rang) and "T ring-not-sent" (a RING that was
due then). With --quiet, the quiet that starts a call lasts SECONDS instead
of a second. It runs until it is ended by a signal.
"""
import argparse
import codecs
import os
import select
import signal
import time
import tty

# The quiet after the program's last command that starts the call.
QUIET = 1.0
RING_APART = 1.5
CALLER_AFTER_FIRST_RING = 0.7


def call_steps(rings, number, name):
    caller = b"\r\nDATE = 0103\r\nTIME = 0900\r\nNMBR = " + number + b"\r\n"
    if name:
        caller += b"NAME = " + name + b"\r\n"
    caller += b"\r\n"
    steps = [(RING_APART * i, "ring", b"\r\nRING\r\n") for i in range(rings)]
    steps.append((CALLER_AFTER_FIRST_RING, "caller-id-end", caller))
    return sorted(steps, key=lambda step: step[0])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("device_file")
    parser.add_argument("heard_file")
    parser.add_argument("rings", nargs="?", default="3")
    parser.add_argument("--number", default="5551234")
    parser.add_argument("--name", default="SMITH JOHN")
    parser.add_argument("--events")
    parser.add_argument("--on-signal", action="store_true")
    parser.add_argument("--prompt", action="store_true")
    parser.add_argument("--quiet", type=float, default=QUIET)
    args = parser.parse_args()
    escaped = lambda text: codecs.escape_decode(text.encode("latin-1"))[0]
    numbers = [escaped(n) for n in args.number.split(",")]
    rings = [int(n) for n in args.rings.split(",")]
    calls = 0  # the calls begun

    master, slave = os.openpty()
    tty.setraw(slave)
    with open(args.device_file + ".tmp", "w") as f:
        f.write(os.ttyname(slave) + "\n")
    os.rename(args.device_file + ".tmp", args.device_file)
    heard = open(args.heard_file, "a", buffering=1)
    events = open(args.events, "a", buffering=1) if args.events else None

    def note(what):
        if events:
            events.write("%.6f %s\n" % (time.monotonic(), what))

    pending = b""
    due = []  # (when, kind, bytes) of the call under way
    armed = not args.on_signal  # the next Q0V1 starts a call
    waiting = False  # a call comes once the program is quiet, not yet begun
    another = []  # SIGUSR1 asked for another call
    last_command = time.monotonic()

    def ask_for_another(signum, frame):
        another.append(True)

    signal.signal(signal.SIGUSR1, ask_for_another)
    # The signal's byte ends the wait below at once: the wait goes on after
    # a signal otherwise, and the call would be put off until it ended.
    wakeup, woken = os.pipe()
    os.set_blocking(wakeup, False)
    os.set_blocking(woken, False)
    signal.set_wakeup_fd(woken)

    def schedule(quiet_since=None):
        start = time.monotonic() + args.quiet
        if quiet_since is not None:
            start = max(time.monotonic(), quiet_since + args.quiet)
        number = numbers[min(calls, len(numbers) - 1)]
        count = rings[min(calls, len(rings) - 1)]
        call = call_steps(count, number, escaped(args.name))
        return [(start + offset, kind, words) for offset, kind, words in call]

    while True:
        if another:
            another.clear()
            waiting = True
            due = schedule(last_command if args.prompt else None)
        timeout = max(0.0, due[0][0] - time.monotonic()) if due else 0.5
        try:
            ready, _, _ = select.select([master, wakeup], [], [], timeout)
        except InterruptedError:
            continue
        if wakeup in ready:
            ready.remove(wakeup)
            try:
                os.read(wakeup, 64)
            except BlockingIOError:
                pass
        now = time.monotonic()
        while due and due[0][0] <= now:
            _, kind, words = due.pop(0)
            os.write(master, words)
            note(kind)
            if waiting:
                calls += 1
            waiting = False
        if master not in ready:
            continue
        try:
            data = os.read(master, 1024)
        except OSError:  # no one holds the terminal's side just now
            time.sleep(0.1)
            continue
        pending += data
        while b"\r" in pending:
            line, pending = pending.split(b"\r", 1)
            text = line.decode("latin-1").strip()
            if not text:
                continue
            heard.write(text + "\n")
            note("command " + text)
            upper = text.upper()
            if "AT" not in upper:
                continue
            last_command = time.monotonic()
            os.write(master, b"\r\nOK\r\n")
            if "ATZ" in upper:
                armed = not args.on_signal
            elif "Q0V1" in upper and armed:
                armed = False
                waiting = True
            # Off hook while the call rings takes it: it rings no more.
            if ("H1" in upper or upper.startswith("ATA")) and due and not waiting:
                note("taken")
                for _, kind, _ in due:
                    if kind == "ring":
                        note("ring-not-sent")
                due = []
            # Each command before the first RING puts the call off.
            if waiting:
                due = schedule()


main()
