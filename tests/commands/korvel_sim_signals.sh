#!/usr/bin/env bash
# korvel-sim ended by a signal while it runs: the dry run's scratch
# directory, and a run's own directory, are gone afterwards, and the process
# ends as the signal would end it. Each run is stopped (SIGSTOP) once its
# directory is there, so that the signal surely comes while it is in use.
#   tests/commands/korvel_sim_signals.sh SOURCE_DIR BUILD_DIR KORVEL
set -euo pipefail
source_dir=$1 sim=$2/korvel-sim
if ! command -v python3 >/dev/null; then
    echo "SKIP: python3 is not installed"
    exit 77
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/korvel-sim-signals-XXXXXX")
trap 'rm -rf "$work"' EXIT

python3 - "$sim" "$source_dir" "$work" <<'PY'
import os, signal, subprocess, sys

sim, source, work = sys.argv[1:4]
failures = []
runs = {
    "--week": [sim, "--week", os.path.join(source, "docs/example.cfg"), "--from", "2026-03-02"],
    "a scenario": [sim, os.path.join(source, "docs/demo-line.scn")],
}
for what, argv in runs.items():
    for name in ["SIGTERM", "SIGINT", "SIGHUP", "SIGPIPE", "SIGUSR1", "SIGXCPU", "SIGABRT"]:
        sig = getattr(signal, name)
        tmp = os.path.join(work, "tmp-%s-%s" % (what.strip("-").replace(" ", "-"), name))
        os.makedirs(tmp)
        caught = False
        for attempt in range(50):
            p = subprocess.Popen(argv, env=dict(os.environ, TMPDIR=tmp), stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
            # Looks until the directory is there or the run is over.
            while not os.listdir(tmp) and p.poll() is None:
                pass
            # A run over before it was seen (a busy machine) is collected
            # already: its process id is no one's to signal.
            if p.returncode is not None:
                continue
            os.kill(p.pid, signal.SIGSTOP)
            if os.listdir(tmp) and p.poll() is None:
                os.kill(p.pid, sig)
                os.kill(p.pid, signal.SIGCONT)
                p.wait()
                caught = True
                break
            if p.returncode is None:
                os.kill(p.pid, signal.SIGCONT)
            p.wait()
        if not caught:
            failures.append("%s %s: the run never showed its directory" % (what, name))
            continue
        if p.returncode != -sig:
            failures.append("%s %s: ended with %d" % (what, name, p.returncode))
        if os.listdir(tmp):
            failures.append("%s %s: left %s" % (what, name, os.listdir(tmp)))
if failures:
    print("FAIL:\n  " + "\n  ".join(failures), file=sys.stderr)
    sys.exit(1)
print("ok")
PY
