#!/usr/bin/env python3
"""A pseudo-terminal that acts as a modem for the end-to-end scripts.

   pty_modem.py DEVICE_FILE HEARD_FILE [RINGS]

Writes the name of its terminal to DEVICE_FILE and every line it is sent to
HEARD_FILE. Every command line (one holding AT) is answered OK. A pty has no
ring indicator, so a call is told in words alone: once a command has turned
result words on (Q0V1) since the last reset (ATZ), a call of RINGS RINGs
(three unless told) 1.5 s apart, with the caller ID of North America after
the first. The call starts when the program has sent no command for a second:
its set-up is over then, and a RING that came during it could be flushed
with the replies. It runs until it is ended by a signal.
"""
import os
import select
import sys
import time
import tty

CALL = [
    (0.0, b"\r\nRING\r\n"),
    (0.7, b"\r\nDATE = 0103\r\nTIME = 0900\r\nNMBR = 5551234\r\nNAME = SMITH JOHN\r\n\r\n"),
    (1.5, b"\r\nRING\r\n"),
    (3.0, b"\r\nRING\r\n"),
]
# The quiet after the program's last command that starts the call.
QUIET = 1.0


def main():
    rings = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    call = [step for step in CALL if step[0] < 1.5 * rings]
    master, slave = os.openpty()
    tty.setraw(slave)
    with open(sys.argv[1] + ".tmp", "w") as f:
        f.write(os.ttyname(slave) + "\n")
    os.rename(sys.argv[1] + ".tmp", sys.argv[1])
    heard = open(sys.argv[2], "a", buffering=1)
    pending = b""
    due = []  # (when, bytes) of the call under way
    armed = True  # the next Q0V1 starts a call
    waiting = False  # a call comes once the program is quiet, not yet begun
    while True:
        timeout = max(0.0, due[0][0] - time.monotonic()) if due else 0.5
        ready, _, _ = select.select([master], [], [], timeout)
        now = time.monotonic()
        while due and due[0][0] <= now:
            os.write(master, due.pop(0)[1])
            waiting = False
        if not ready:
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
            if "AT" not in text.upper():
                continue
            os.write(master, b"\r\nOK\r\n")
            if "ATZ" in text.upper():
                armed = True
            elif "Q0V1" in text.upper() and armed:
                armed = False
                waiting = True
            # Each command before the first RING puts the call off.
            if waiting:
                start = time.monotonic() + QUIET
                due = [(start + offset, words) for offset, words in call]


main()
