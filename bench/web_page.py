#!/usr/bin/python3
"""The web page's figures, for docs/benchmarks.md: the page's first byte,
the delay from a call's ring to its event on the page, and korvel's memory
with the page on and off. Runs the real korvel --headless /G:M on a
simulated line in real time, in a scratch directory.

    bench/web_page.py build/korvel"""

import os
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time

KORVEL = os.path.abspath(sys.argv[1])
CALLS = 6


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def start(work, web_port):
    with open(os.path.join(work, "line.scn"), "w") as line:
        line.write("modem COM1 no-ri\ncadence LL 0.5 1.0\n")
        for n in range(CALLS):
            line.write("at +%d call LL 2 from 555010%d \"CALLER %d\"\n" % (10 + 8 * n, n, n))
    conf = '[ports]\nCOM1 = "sim:%s/line.scn"\nsim-line-log = "%s/line.log"\n' % (work, work)
    conf += '[line]\nring-source = "words"\ncaller-id = true\nringing-ends-after = 3\n'
    if web_port:
        conf += '[web]\nlisten = "127.0.0.1:%d"\n' % web_port
    with open(os.path.join(work, "korvel.conf"), "w") as f:
        f.write(conf)
    env = dict(os.environ, KORVEL_CONF=os.path.join(work, "korvel.conf"), HOME=work, XDG_STATE_HOME=work + "/state")
    return subprocess.Popen([KORVEL, "--headless", "/G:M"], cwd=work, env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)


def rss_kib(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def first_bytes(port, count=200):
    times = []
    request = b"GET / HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nConnection: close\r\n\r\n" % port
    for _ in range(count):
        start = time.perf_counter()
        s = socket.create_connection(("127.0.0.1", port))
        s.sendall(request)
        s.recv(1)
        times.append(time.perf_counter() - start)
        while s.recv(65536):
            pass
        s.close()
    return times


def line_times(path):
    """The wall times of the RING words the simulated line delivered."""
    out = []
    try:
        with open(path) as log:
            for line in log:
                if 'RX "<CR><LF>RING<CR><LF>"' in line:
                    h, m, s = line.split()[0].split(":")
                    out.append(int(h) * 3600 + int(m) * 60 + float(s))
    except OSError:
        pass
    return out


def event_delays(work, port):
    s = socket.create_connection(("127.0.0.1", port))
    s.sendall(b"GET /api/events HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n\r\n" % port)
    s.settimeout(1)
    arrived = []
    buffer = b""
    end = time.time() + 10 + 8 * CALLS + 6
    while time.time() < end:
        try:
            chunk = s.recv(65536)
        except socket.timeout:
            continue
        if not chunk:
            break
        now = time.time()
        buffer += chunk
        while b'event: ringing\n' in buffer:
            at = buffer.index(b'event: ringing\n')
            rest = buffer[at:]
            if b"\n\n" not in rest:
                break
            event, buffer = rest[: rest.index(b"\n\n")], rest[rest.index(b"\n\n") + 2:]
            if b'"ringing":true' in event:
                t = time.localtime(now)
                arrived.append(t.tm_hour * 3600 + t.tm_min * 60 + t.tm_sec + now % 1)
    s.close()
    rings = line_times(os.path.join(work, "line.log"))
    delays = []
    for a in arrived:
        before = [r for r in rings if r <= a + 0.001]
        if before:
            delays.append(a - max(before))
    return delays


def main():
    work = tempfile.mkdtemp(prefix="korvel-web-bench-")
    try:
        os.makedirs(work + "/off")
        os.makedirs(work + "/on")
        off = start(work + "/off", 0)
        port = free_port()
        on = start(work + "/on", port)
        time.sleep(8)
        idle_off, idle_on = rss_kib(off.pid), rss_kib(on.pid)
        firsts = first_bytes(port)
        delays = event_delays(work + "/on", port)
        busy_on = rss_kib(on.pid)
        for p in (on, off):
            p.terminate()
            p.wait(10)
        print("web-first-byte: median %.2f ms, 95th %.2f ms of %d requests of / on the loopback" % (
            1000 * statistics.median(firsts), 1000 * sorted(firsts)[int(len(firsts) * 0.95)], len(firsts)))
        if delays:
            print("web-event: median %.1f ms, most %.1f ms over %d calls, from the line's RING to the page's ringing event" % (
                1000 * statistics.median(delays), 1000 * max(delays), len(delays)))
        else:
            print("web-event: no call was heard")
        print("web-memory: %d KiB resident with the page on, %d KiB off (%+d KiB); %d KiB after %d requests and a stream" % (
            idle_on, idle_off, idle_on - idle_off, busy_on, len(firsts)))
    finally:
        shutil.rmtree(work, ignore_errors=True)


main()
