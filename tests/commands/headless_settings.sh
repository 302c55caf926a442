#!/usr/bin/env bash
# korvel.conf's [service] headless runs korvel as --headless does (no
# terminal, monitoring at once), and its [files] name the configuration file
# and the call log's directory, so a service does not depend on its working
# directory: the configuration there is read (no "defaults were used" line),
# and the call log is prepared in that directory.
#   tests/commands/headless_settings.sh SOURCE_DIR BUILD_DIR KORVEL
set -euo pipefail
source_dir=$1 korvel=$(readlink -f "$3")
work=$(mktemp -d "${TMPDIR:-/tmp}/korvel-headless-settings-XXXXXX")
pid=
cleanup() { [ -z "$pid" ] || kill -KILL "$pid" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; [ ! -s "$work/err" ] || sed 's/^/  stderr: /' "$work/err" >&2; exit 1; }

mkdir "$work/etc" "$work/logs" "$work/elsewhere"
"$source_dir/tools/scenario-files" "$source_dir/docs/demo-line.scn" "$work/etc" >/dev/null
mv "$work/etc/TOLVERN.CFG" "$work/etc/LINE.CFG"
grep -q '^LOG FILE NAME\$=DEMO.LOG' "$work/etc/LINE.CFG" || fail "the demo's configuration no longer logs to DEMO.LOG"
cat > "$work/korvel.conf" <<CONF
[ports]
COM1 = "sim:$source_dir/docs/demo-line.scn"
sim-line-log = "$work/line.log"
[files]
configuration = "$work/etc/LINE.CFG"
call-log-directory = "$work/logs"
[service]
headless = true
CONF

(
    cd "$work/elsewhere"
    exec setsid env -i PATH=/usr/bin:/bin HOME="$work" KORVEL_CONF="$work/korvel.conf" "$korvel" \
        </dev/null >"$work/out" 2>"$work/err"
) &
pid=$!
for _ in $(seq 100); do
    grep -q 'TX "ATX4S0=0E0Q1<CR>"' "$work/line.log" 2>/dev/null && break
    kill -0 "$pid" 2>/dev/null || fail "korvel ended before monitoring began"
    sleep 0.1
done
grep -q 'TX "ATX4S0=0E0Q1<CR>"' "$work/line.log" 2>/dev/null || fail "no monitoring within 10 seconds"
[ -e "$work/logs/DEMO.LOG" ] || fail "the call log is not in the call-log directory: $(ls "$work/logs" "$work/elsewhere")"
[ -z "$(ls "$work/elsewhere")" ] || fail "files in the working directory: $(ls "$work/elsewhere")"
grep -q 'defaults were used' "$work/err" && fail "the configuration file named in korvel.conf was not read"
kill -TERM "$pid"
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "korvel did not end on SIGTERM"
pid=
[ ! -s "$work/out" ] || fail "something was drawn on standard output"
echo ok
