#!/usr/bin/env python3
"""A scripted NCID client for the end-to-end scripts.

   ncid_client.py PORT LOG [--connections N] [--hello LINE]... [--stuck]
                  [--until-startup]

Connects to korvel's NCID server on 127.0.0.1:PORT (trying again for up to
ten seconds while nothing listens yet) and writes every line it receives to
LOG as "CONNECTION SECONDS LINE", SECONDS on the monotonic clock. Every line
is checked against the rules of the protocol for what a server sends; a
line that breaks one is written as "CONNECTION PROBLEM why: line". With
--connections N it holds N connections, each read; with --hello it sends
those lines once the 210 line has come; with --stuck it holds one
connection with a small receive buffer and never reads from it. A
connection the server closes is written as "CONNECTION CLOSED". It runs
until it is ended by a signal, or, when every connection has closed, ends;
with --until-startup, a connection is also let go once its start-up is over
(the 300 line), as "CONNECTION LEFT".
"""
import argparse
import re
import select
import socket
import sys
import time

NUMBERED = re.compile(r"^(200|210|250|251|252|253|254|300) .+$")
FREE = re.compile(r"^(OPT|MSG): .+$")
CALL_TYPES = ("CID: ", "HUP: ", "CIDLOG: ", "HUPLOG: ")


def control(text):
    return any(ord(c) < 0x20 or 0x7F <= ord(c) <= 0x9F for c in text)


def pairs(fields):
    """The field pairs of "*LABEL*data*...*", or a string saying why not."""
    if len(fields) < 2 or fields[0] != "*" or fields[-1] != "*":
        return "its fields must open and close with *"
    parts = fields[1:-1].split("*")
    if len(parts) % 2:
        return "a field label without its data"
    found = {}
    for label, data in zip(parts[::2], parts[1::2]):
        if not label or not data:
            return "an empty field label or data"
        if label in found:
            return "the field %s comes twice" % label
        found[label] = data
    return found


def problem(raw):
    """Why a line (bytes with its line end) breaks the rules, "" when not."""
    if not raw.endswith(b"\n") or b"\r" in raw or raw.count(b"\n") != 1:
        return "not one line ended by a line feed"
    try:
        text = raw[:-1].decode("utf-8")
    except UnicodeDecodeError:
        return "not UTF-8"
    if control(text):
        return "a control character"
    if NUMBERED.match(text) or FREE.match(text):
        return ""
    for kind in CALL_TYPES:
        if text.startswith(kind):
            found = pairs(text[len(kind):])
            if isinstance(found, str):
                return found
            for label in ("DATE", "TIME", "LINE", "NMBR", "MESG", "NAME"):
                if label not in found:
                    return "no %s field" % label
            date, hhmm = found["DATE"], found["TIME"]
            if not re.fullmatch(r"(0[1-9]|1[0-2])(0[1-9]|[12][0-9]|3[01])[0-9]{4}", date):
                return "DATE is not mmddyyyy"
            if not re.fullmatch(r"([01][0-9]|2[0-3])[0-5][0-9]", hhmm):
                return "TIME is not hhmm"
            if len(found["NMBR"]) > 50 or len(found["NAME"]) > 50:
                return "a number or name past 50 characters"
            return ""
    if text.startswith("CIDINFO: "):
        found = pairs(text[len("CIDINFO: "):])
        if isinstance(found, str):
            return found
        if set(found) < {"LINE", "RING", "TIME"}:
            return "a field of CIDINFO missing"
        if not re.fullmatch(r"-?[0-9]+", found["RING"]):
            return "RING is not a whole number"
        if not re.fullmatch(r"([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]", found["TIME"]):
            return "TIME is not hh:mm:ss"
        return ""
    return "an unknown line type"


def connect(port, receive_buffer=0):
    end = time.monotonic() + 10
    while True:
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        if receive_buffer:
            s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, receive_buffer)
        try:
            s.connect(("127.0.0.1", port))
            return s
        except OSError:
            s.close()
            if time.monotonic() > end:
                raise
            time.sleep(0.1)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("port", type=int)
    parser.add_argument("log")
    parser.add_argument("--connections", type=int, default=1)
    parser.add_argument("--hello", action="append", default=[])
    parser.add_argument("--stuck", action="store_true")
    parser.add_argument("--until-startup", action="store_true")
    args = parser.parse_args()
    log = open(args.log, "a", buffering=1, encoding="utf-8", errors="replace")

    if args.stuck:
        held = connect(args.port, 2048)
        log.write("0 CONNECTED\n")
        while True:
            time.sleep(3600)
            held.fileno()

    sockets = [connect(args.port) for _ in range(args.connections)]
    pending = {s: b"" for s in sockets}
    index = {s: i for i, s in enumerate(sockets)}
    for s in sockets:
        log.write("%d CONNECTED\n" % index[s])
    while pending:
        ready, _, _ = select.select(list(pending), [], [])
        for s in ready:
            data = s.recv(65536)
            if not data:
                log.write("%d CLOSED\n" % index[s])
                del pending[s]
                s.close()
                continue
            pending[s] += data
            while b"\n" in pending[s]:
                raw, pending[s] = pending[s].split(b"\n", 1)
                raw += b"\n"
                why = problem(raw)
                text = raw[:-1].decode("utf-8", "replace")
                if why:
                    log.write("%d PROBLEM %s: %s\n" % (index[s], why, text))
                log.write("%d %.3f %s\n" % (index[s], time.monotonic(), text))
                if text.startswith("210 ") and args.hello:
                    s.sendall("".join(line + "\n" for line in args.hello).encode())
                if text.startswith("300 ") and args.until_startup:
                    log.write("%d LEFT\n" % index[s])
                    del pending[s]
                    s.close()
                    break
    return 0


if __name__ == "__main__":
    sys.exit(main())
