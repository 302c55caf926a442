#!/usr/bin/env bash
# examples/korvel.service and examples/korvel@.service, the units without a
# terminal: their lines are ones systemd reads (and systemd-analyze finds
# nothing to say, where installed, of the unit and of an instance of the
# template); each is a notify service as a user of its own in the group
# dialout, its port in korvel.conf and never in its environment, free to
# reach a broker; the template differs from the unit only in what names its
# instance (its settings file, its state directory); and korvel.service's
# ExecStart, run as the unit runs it (its environment, its working directory,
# no terminal, standard input /dev/null; as an unprivileged user when the
# test runs as root), takes its port from the korvel.conf the unit names,
# begins monitoring that simulated line within 10 seconds, with no key
# pressed, draws nothing, says once on standard error that it ran on the
# defaults, and ends on SIGTERM, its call history in its state directory.
#   tests/examples/headless_unit.sh SOURCE_DIR BUILD_DIR KORVEL
set -euo pipefail
source_dir=$1 build_dir=$2 korvel=$(readlink -f "$3")
unit=$source_dir/examples/korvel.service
template=$source_dir/examples/korvel@.service
work=$(mktemp -d "${TMPDIR:-/tmp}/korvel-headless-XXXXXX")
unit_pid=
cleanup() { [ -z "$unit_pid" ] || kill -KILL "$unit_pid" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; [ ! -s "$work/korvel.err" ] || sed 's/^/  stderr: /' "$work/korvel.err" >&2; exit 1; }
# shellcheck source=unit_support.bash
source "$(dirname "$0")/unit_support.bash"

for u in "$unit" "$template"; do
    unit_check_lines "$u"
    unit_check_service "$u"
done
[ "$(unit_value "$unit" Environment)" = KORVEL_CONF=/etc/korvel/korvel.conf ] ||
    fail "korvel.service does not read /etc/korvel/korvel.conf"

# The template is the unit, but for its instance's files.
instance_lines='^(Description|AssertPathExists|StateDirectory|WorkingDirectory|Environment)='
settings() { grep -Ev '^[ \t]*(#|;|$)' "$1" | grep -Ev "$instance_lines" || true; }
difference=$(diff <(settings "$unit") <(settings "$template")) ||
    fail "korvel@.service differs from korvel.service (< the unit, > the template):"$'\n'"$difference"
for line in 'AssertPathExists=/etc/korvel/%i.conf' 'StateDirectory=korvel/%i' 'WorkingDirectory=/var/lib/korvel/%i' \
    'Environment=KORVEL_CONF=/etc/korvel/%i.conf'; do
    grep -qxF "$line" "$template" || fail "korvel@.service has no $line"
done
grep -q '^Description=.*%i' "$template" || fail "korvel@.service's Description does not name its instance"

# systemd-analyze on copies that start the built korvel.
mkdir "$work/units"
for u in "$unit" "$template"; do
    sed "s|/usr/local/bin/korvel|$korvel|" "$u" > "$work/units/$(basename "$u")"
done
unit_verify "$build_dir/man" "$work/units/korvel.service" "$work/units/korvel@line2.service"

# The port comes from the korvel.conf the unit names, with a simulated line
# in place of the modem.
state=$work/state
cat > "$work/korvel.conf" <<CONF
[ports]
COM1 = "sim:$source_dir/docs/demo-line.scn"
sim-line-log = "$state/line.log"
CONF
chmod 755 "$work"
unit_start "$unit" "" "$korvel" "$work/korvel.conf" "$state" "$work/korvel"
unit_await_monitoring "$state/line.log" "$unit_pid"
[ "$(grep -c 'no TOLVERN.CFG in' "$work/korvel.err")" = 1 ] || fail "the missing TOLVERN.CFG is not said once"
unit_stop "$unit_pid"
unit_pid=
# The call history is in the state directory, which the unit lets it write.
[ -f "$state/calls.sqlite" ] || fail "no call history in the state directory: $(find "$state" | head -20)"
[ ! -s "$work/korvel.out" ] || fail "something was drawn on standard output: $(head -c 200 "$work/korvel.out" | od -c | head -3)"
if grep -q $'\e' "$work/korvel.err"; then fail "escape sequences on standard error"; fi
echo ok
