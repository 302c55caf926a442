#!/usr/bin/env bash
# examples/korvel.service, the unit without a terminal: its lines are ones
# systemd reads (and systemd-analyze finds nothing to say, where installed);
# and its ExecStart, run as the unit runs it (its environment, its working
# directory, no terminal, standard input /dev/null; as an unprivileged user
# when the test runs as root), begins monitoring a simulated line within 10
# seconds, with no key pressed, draws nothing, says once on standard error
# that it ran on the defaults, and ends on SIGTERM.
#   tests/examples/headless_unit.sh SOURCE_DIR BUILD_DIR KORVEL
set -euo pipefail
source_dir=$1 build_dir=$2 korvel=$(readlink -f "$3")
unit=$source_dir/examples/korvel.service
work=$(mktemp -d "${TMPDIR:-/tmp}/korvel-headless-XXXXXX")
pid=
cleanup() { [ -z "$pid" ] || kill -KILL "$pid" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; [ ! -s "$work/err" ] || sed 's/^/  stderr: /' "$work/err" >&2; exit 1; }

awk '
  /^[ \t]*(#|;|$)/ { next }
  /^\[(Unit|Service|Install)\]$/ { section = $0; next }
  section != "" && /^[A-Za-z]+=/ { next }
  { print FILENAME ":" NR ": not a unit line: " $0; bad = 1 }
  END { exit bad }
' "$unit" || fail "the unit has lines systemd would not read"

value() { sed -n "s/^$1=//p" "$unit"; }
[ "$(value Type)" = notify ] || fail "Type is not notify"
[ "$(value ExecStart | wc -l)" = 1 ] || fail "not exactly one ExecStart"
grep -q -- '--headless' <<<"$(value ExecStart)" || fail "ExecStart does not run korvel --headless"
[ -n "$(value User)" ] && [ "$(value User)" != root ] || fail "the unit runs as root"
grep -qw dialout <<<"$(value SupplementaryGroups)" || fail "the user is not given the group dialout"
[ "$(value WorkingDirectory)" = "/var/lib/$(value StateDirectory)" ] ||
    fail "WorkingDirectory is not the StateDirectory"
[ -n "$(value WatchdogSec)" ] || fail "no WatchdogSec"
# The korvel.conf that examples/README.md gives the unit keeps the call
# history in its state directory, which the unit lets it write.
grep -qx "    database = \"/var/lib/$(value StateDirectory)/calls.sqlite\"" "$source_dir/examples/README.md" ||
    fail "the example korvel.conf does not put the call history in the state directory"

if command -v systemd-analyze >/dev/null; then
    sed "s|/usr/local/bin/korvel|$korvel|" "$unit" > "$work/korvel.service"
    if [ -d "$build_dir/man" ]; then export MANPATH="$build_dir/man"; else sed -i '/^Documentation=/d' "$work/korvel.service"; fi
    said=$(systemd-analyze verify "$work/korvel.service" 2>&1) || fail "systemd-analyze verify: $said"
    [ -z "$said" ] || fail "systemd-analyze verify says:"$'\n'"$said"
else
    echo "systemd-analyze is not installed: the unit's lines were checked by their form only"
fi

# The state directory, as systemd makes it for the unit's user; the unit's
# environment, with a simulated line in place of the modem.
state=$work/state
mkdir -m 750 "$state"
environment=()
while read -r assignment; do
    case "$assignment" in KORVEL_COM1=*) assignment="KORVEL_COM1=sim:$source_dir/docs/demo-line.scn" ;; esac
    environment+=("$assignment")
done < <(value Environment)
run_as=()
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null && id nobody >/dev/null 2>&1; then
    chown nobody "$state"
    chmod 755 "$work"
    run_as=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups)
    "${run_as[@]}" test -x "$korvel" || run_as=()
fi
command=$(value ExecStart)
command=${command/\/usr\/local\/bin\/korvel/$korvel}
(
    cd "$state"
    # shellcheck disable=SC2086
    exec setsid env -i PATH=/usr/bin:/bin HOME="$state" "${environment[@]}" KORVEL_LINE_LOG="$state/line.log" \
        "${run_as[@]}" $command </dev/null >"$work/out" 2>"$work/err"
) &
pid=$!

# Monitoring has begun when the modem is sent its monitoring setup.
for _ in $(seq 100); do
    grep -q 'TX "ATX4S0=0E0Q1<CR>"' "$state/line.log" 2>/dev/null && break
    kill -0 "$pid" 2>/dev/null || fail "korvel ended before monitoring began"
    sleep 0.1
done
grep -q 'TX "ATX4S0=0E0Q1<CR>"' "$state/line.log" 2>/dev/null || fail "no monitoring within 10 seconds"
[ "$(grep -c 'no TOLVERN.CFG in' "$work/err")" = 1 ] || fail "the missing TOLVERN.CFG is not said once"

kill -TERM "$pid"
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "korvel did not end on SIGTERM"
pid=
[ ! -s "$work/out" ] || fail "something was drawn on standard output: $(head -c 200 "$work/out" | od -c | head -3)"
grep -q $'\e' "$work/err" && fail "escape sequences on standard error"
echo ok
