#!/usr/bin/env bash
# The service as `cmake --install` puts it into a scratch prefix: systemd-
# analyze finds nothing to say of the installed korvel.service, nor of an
# instance of korvel@.service (where systemd is installed); the installed
# sysusers.d entry makes, in a scratch root, the user korvel with its state
# directory as its home and no login, in a group of its own and in the
# machine's group dialout; and two instances of the installed template, run
# by hand at once as systemd would run them, each read their own settings
# file, /etc/korvel/INSTANCE.conf under the prefix, and monitor each their
# own simulated line until SIGTERM, each with its call history in its own
# state directory.
#   tests/install/service.sh SOURCE_DIR BUILD_DIR KORVEL
set -euo pipefail
source_dir=$1 build_dir=$2
fail() { echo "FAIL: $*" >&2; for f in "$prefix"/*.err; do [ ! -s "$f" ] || sed "s|^|  ${f##*/}: |" "$f" >&2; done; exit 1; }
prefix=$(mktemp -d "${TMPDIR:-/tmp}/korvel-service-XXXXXX")
pids=()
cleanup() { for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null || true; done; rm -rf "$prefix"; }
trap cleanup EXIT
# shellcheck source=../examples/unit_support.bash
source "$source_dir/tests/examples/unit_support.bash"

said=$(cmake --install "$build_dir" --prefix "$prefix" 2>&1) || fail "cmake --install: $said"
units=$prefix/lib/systemd/system
for u in "$units/korvel.service" "$units/korvel@.service"; do
    unit_check_lines "$u"
    unit_check_service "$u"
done
unit_verify "$prefix/share/man" "$units/korvel.service" "$units/korvel@upstairs.service"

# The user, made as systemd-sysusers makes it on the machine, in a scratch
# root that has the machine's group dialout.
if command -v systemd-sysusers >/dev/null; then
    root=$prefix/root
    mkdir -p "$root/etc"
    dialout=$(getent group dialout || echo 'dialout:x:20:')
    printf '%s\n' "${dialout%:*}:" > "$root/etc/group"
    said=$(systemd-sysusers --root="$root" "$prefix/lib/sysusers.d/korvel.conf" 2>&1) || fail "systemd-sysusers: $said"
    IFS=: read -r _ _ uid gid _ home shell < <(grep '^korvel:' "$root/etc/passwd") || fail "no user korvel made: $said"
    [ "$home" = /var/lib/korvel ] || fail "korvel's home is $home"
    case "$shell" in */nologin | */false) ;; *) fail "korvel can log in, with $shell" ;; esac
    [ "$uid" -lt 1000 ] || fail "korvel is not a system user: uid $uid"
    grep -q "^korvel:x:$gid:" "$root/etc/group" || fail "korvel's group is not its own: $(cat "$root/etc/group")"
    grep -qx "${dialout%:*}:korvel" "$root/etc/group" ||
        fail "korvel is not in the machine's group dialout: $(grep '^dialout:' "$root/etc/group")"
else
    echo "systemd-sysusers is not installed: the user's entry was not tried"
fi

# Two lines at once, one instance each, on the settings the instance names.
chmod 755 "$prefix"
for line in upstairs downstairs; do
    cat > "$prefix/etc/korvel/$line.conf" <<CONF
[ports]
COM1 = "sim:$source_dir/docs/demo-line.scn"
sim-line-log = "$prefix/$line/line.log"
CONF
    unit_start "$units/korvel@.service" "$line" "$prefix/bin/korvel" "" "$prefix/$line" "$prefix/$line"
    pids+=("$unit_pid")
done
for i in 0 1; do
    line=$([ "$i" = 0 ] && echo upstairs || echo downstairs)
    unit_await_monitoring "$prefix/$line/line.log" "${pids[$i]}"
    grep -q "no TOLVERN.CFG in $prefix/$line" "$prefix/$line.err" || fail "korvel@$line did not run in its own directory"
done
for p in "${pids[@]}"; do unit_stop "$p"; done
pids=()
# Each keeps its own call history in its own state directory.
for line in upstairs downstairs; do
    [ -f "$prefix/$line/calls.sqlite" ] || fail "korvel@$line keeps no call history in its state directory"
done
echo ok
