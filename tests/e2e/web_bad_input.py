#!/usr/bin/python3
"""Bad input to the web page while korvel monitors: malformed requests, a
huge header, a client that sends a byte at a time, a thousand connections
at once and a change from another origin. Each is refused or cut off, the
page still answers afterwards, korvel's memory stays bounded, and no list
is changed.

    web_bad_input.py HOST PORT PID WORKDIR [CHECK ...]

CHECK is malformed, huge_header, slow_clients, thousand or other_origin:
those named are made, in the order given; with none, all of them."""

import json
import os
import resource
import socket
import sys
import time

HOST, PORT, PID, WORK = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]


def fail(what):
    print("FAIL: " + what, file=sys.stderr)
    sys.exit(1)


def rss_kib():
    with open("/proc/%s/status" % PID) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    fail("korvel is gone")


def complete(answer):
    """Whether the answer holds a whole response: its head and as much body
    as its Content-Length says."""
    head, sep, body = answer.partition(b"\r\n\r\n")
    if not sep:
        return False
    for line in head.split(b"\r\n")[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            try:
                return len(body) >= int(value.strip())
            except ValueError:
                return False
    return False


def exchange(data, timeout=15):
    """Sends the bytes and reads the answer until the server closes or its
    first response is whole (a connection kept open for another request is
    not waited out)."""
    s = socket.create_connection((HOST, PORT), timeout=timeout)
    try:
        s.sendall(data)
    except OSError:
        pass
    answer = b""
    try:
        while True:
            chunk = s.recv(65536)
            if not chunk:
                break
            answer += chunk
            if complete(answer):
                break
    except OSError:
        pass
    s.close()
    return answer


def status_of(answer):
    try:
        return int(answer.split(b" ", 2)[1])
    except (IndexError, ValueError):
        return 0


def get(path, headers=""):
    return exchange(("GET %s HTTP/1.1\r\nHost: %s:%d\r\nConnection: close\r\n%s\r\n" % (path, HOST, PORT, headers)).encode())


def still_answers(after):
    answer = get("/api/state")
    if status_of(answer) != 200:
        fail("after %s the page no longer answers: %r" % (after, answer[:200]))


def malformed():
    for junk in (b"GARBAGE\r\n\r\n", b"GET / HTTP/9.9\r\n\r\n", b"\x00\xff\x16\x03\x01" * 200 + b"\r\n\r\n",
                 b"GET /" + b"a" * 20000 + b" HTTP/1.1\r\nHost: x\r\n\r\n",
                 b"POST /api/lists HTTP/1.1\r\nHost: %s:%d\r\nContent-Length: 99999999\r\n\r\n" % (HOST.encode(), PORT),
                 b"POST /api/lists HTTP/1.1\r\nHost: %s:%d\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n" % (HOST.encode(), PORT)):
        answer = exchange(junk)
        if status_of(answer) == 200:
            fail("a malformed request was answered 200: %r" % junk[:40])
        still_answers("a malformed request")
    print("malformed requests refused")


def huge_header():
    before = rss_kib()
    s = socket.create_connection((HOST, PORT), timeout=15)
    s.sendall(b"GET / HTTP/1.1\r\nHost: %s:%d\r\n" % (HOST.encode(), PORT))
    line = b"X-Filler: " + b"a" * 4000 + b"\r\n"
    sent = 0
    try:
        for _ in range(25000):  # 100 MB, were it all taken
            s.sendall(line)
            sent += len(line)
    except OSError:
        pass
    s.close()
    grew = rss_kib() - before
    if sent >= 100_000_000:
        fail("the server took a 100 MB header")
    if grew > 20000:
        fail("a huge header made korvel %d KiB larger" % grew)
    still_answers("a huge header")
    print("a huge header cut off after %d bytes; korvel grew %d KiB" % (sent, grew))


def slow_clients():
    slow = []
    for _ in range(40):
        s = socket.create_connection((HOST, PORT), timeout=5)
        s.sendall(b"GET / HTTP/1.1\r\n")
        slow.append(s)
    busy = get("/api/state")
    if status_of(busy) not in (200, 503):
        fail("with slow clients holding the page, a request got %r" % busy[:100])
    start = time.monotonic()
    # One byte a second keeps each alive only until its request's time is up.
    while time.monotonic() - start < 15:
        alive = 0
        for s in slow:
            try:
                s.sendall(b"X")
                alive += 1
            except OSError:
                pass
        if alive == 0:
            break
        time.sleep(1)
    for s in slow:
        s.close()
    if time.monotonic() - start >= 15:
        fail("clients sending a byte a second were never cut off")
    still_answers("slow clients")
    print("slow clients cut off after %.0f s" % (time.monotonic() - start))


def thousand():
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, 4096), hard))
    before = rss_kib()
    opened = []
    for _ in range(1000):
        s = socket.socket()
        s.setblocking(False)
        try:
            s.connect((HOST, PORT))
        except BlockingIOError:
            pass
        opened.append(s)
    time.sleep(1)
    busy = 0
    for s in opened:
        try:
            s.setblocking(True)
            s.settimeout(0.01)
            if s.recv(64).startswith(b"HTTP/1.1 503"):
                busy += 1
        except OSError:
            pass
    grew = rss_kib() - before
    for s in opened:
        s.close()
    if busy == 0:
        fail("none of a thousand connections was told the page is busy")
    if grew > 30000:
        fail("a thousand connections made korvel %d KiB larger" % grew)
    time.sleep(1)
    still_answers("a thousand connections")
    print("a thousand connections: %d told busy, korvel grew %d KiB" % (busy, grew))


def other_origin():
    with open(os.path.join(WORK, "blocked.txt"), "a"):
        pass
    listed = open(os.path.join(WORK, "blocked.txt")).read()
    session = get("/api/session")
    head, _, body = session.partition(b"\r\n\r\n")
    cookie = [l for l in head.split(b"\r\n") if l.lower().startswith(b"set-cookie:")][0].split(b":", 1)[1].split(b";")[0].strip()
    token = json.loads(body)["token"]
    change = json.dumps({"action": "block", "number": "5550999", "text": "from elsewhere"})
    for origin, sent_token, site in (("http://evil.example", token, "cross-site"), ("http://%s:%d" % (HOST, PORT), "", "same-origin"),
                                     ("http://%s:%d" % (HOST, PORT), token, "cross-site"), ("null", token, "")):
        headers = "Cookie: %s\r\nOrigin: %s\r\nContent-Type: application/json\r\nContent-Length: %d\r\n" % (cookie.decode(), origin, len(change))
        if sent_token:
            headers += "X-Korvel-Token: %s\r\n" % sent_token
        if site:
            headers += "Sec-Fetch-Site: %s\r\n" % site
        answer = exchange(("POST /api/lists HTTP/1.1\r\nHost: %s:%d\r\nConnection: close\r\n%s\r\n%s" % (HOST, PORT, headers, change)).encode())
        if status_of(answer) != 403:
            fail("a change from %s (token %s, %s) was not refused: %r" % (origin, bool(sent_token), site, answer[:200]))
    if open(os.path.join(WORK, "blocked.txt")).read() != listed:
        fail("a refused change changed the block list")
    print("changes from another origin refused")


CHECKS = {check.__name__: check for check in (malformed, huge_header, slow_clients, thousand, other_origin)}
for name in sys.argv[5:] or list(CHECKS):
    if name not in CHECKS:
        fail("no check %s (there are %s)" % (name, ", ".join(CHECKS)))
for name in sys.argv[5:] or list(CHECKS):
    CHECKS[name]()
print("ok")
