#!/usr/bin/env bash
# The package's life under dpkg, from a fresh install to a purge: `dpkg -i`
# makes the user korvel (a system user without a login, its home the state
# directory, in the group dialout), installs the units (which systemd-analyze
# verifies, where systemd is installed) and /etc/korvel/korvel.conf as a
# conffile; installing it again keeps an edited conffile; `dpkg -r` removes
# the program and the units and keeps the settings and the state; `dpkg -P`
# removes /etc/korvel and /var/lib/korvel too, and leaves the user, as
# system users are left.
#
# It runs in a scratch root of its own (dpkg --root, the maintainer scripts
# acting on that root through DPKG_ROOT), which leaves the machine as it
# was. With KORVEL_TEST_DPKG=1 (.ci/run sets it) the same is done for real on
# this machine, as root, where neither the package nor the user korvel is
# there yet; the test then removes the user again, and all it installed.
#   tests/install/dpkg.sh SOURCE_DIR BUILD_DIR KORVEL
set -euo pipefail
build_dir=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in cpack dpkg dpkg-deb; do
    if ! command -v "$tool" >/dev/null; then echo "SKIP: $tool is not installed"; exit 77; fi
done
if [ "$(id -u)" != 0 ]; then echo "SKIP: dpkg installs as root only"; exit 77; fi
if ! command -v systemd-sysusers >/dev/null; then echo "SKIP: systemd-sysusers is not installed"; exit 77; fi

work=$(mktemp -d "${TMPDIR:-/tmp}/korvel-dpkg-XXXXXX")
root=                 # the root being tested: $work/root, or "" for the machine
on_machine=           # set while the package or the user is on the machine
cleanup() {
    if [ -n "$on_machine" ]; then
        dpkg --purge korvel >/dev/null 2>&1 || true
        userdel korvel 2>/dev/null || true
        groupdel korvel 2>/dev/null || true
        rm -rf /etc/korvel /var/lib/korvel
    fi
    rm -rf "$work"
}
trap cleanup EXIT

said=$(cpack -G DEB --config "$build_dir/CPackConfig.cmake" -B "$work/out" 2>&1) || fail "cpack: $said"
deb=$(find "$work/out" -maxdepth 1 -name 'korvel_*.deb')
[ -f "$deb" ] || fail "cpack made no package: $said"

# dpkg on the root being tested. On the machine, another dpkg (an apt-get
# of another test run) may hold its lock for a while: that is waited for,
# two minutes at most.
run_dpkg() {
    local out tries=600
    local where=()
    [ -z "$root" ] || where=(--root="$root" --force-script-chrootless --force-depends)
    until out=$(dpkg "${where[@]}" "$@" 2>&1); do
        if [ -z "$root" ] && grep -q 'lock' <<<"$out" && [ $((tries -= 1)) -gt 0 ]; then
            sleep 0.2
            continue
        fi
        fail "dpkg $*: $out"
    done
}
status() { dpkg-query ${root:+--admindir="$root/var/lib/dpkg"} -W -f='${db:Status-Status}' korvel 2>/dev/null || true; }

lifecycle() {
    local conf=$root/etc/korvel/korvel.conf units=$root/usr/lib/systemd/system passwd group
    run_dpkg -i "$deb"
    [ "$(status)" = installed ] || fail "dpkg -i: korvel is $(status)"

    # The user, from the package's sysusers.d entry.
    passwd=$(grep '^korvel:' "$root/etc/passwd") || fail "dpkg -i made no user korvel"
    IFS=: read -r _ _ uid gid _ home shell <<<"$passwd"
    [ "$home" = /var/lib/korvel ] || fail "korvel's home is $home"
    case "$shell" in */nologin | */false) ;; *) fail "korvel can log in, with $shell" ;; esac
    [ "$uid" -lt 1000 ] || fail "korvel is not a system user: uid $uid"
    group=$(grep '^dialout:' "$root/etc/group") || fail "there is no group dialout"
    [[ ,${group##*:}, == *,korvel,* ]] || fail "korvel is not in the group dialout: $group"
    grep -q "^korvel:[^:]*:$gid:" "$root/etc/group" || fail "korvel's group is not its own"

    # The units and the settings, the settings a conffile.
    for unit in korvel.service korvel@.service; do [ -f "$units/$unit" ] || fail "dpkg -i installed no $unit"; done
    [ -f "$conf" ] || fail "dpkg -i installed no $conf"
    [[ $(dpkg-query ${root:+--admindir="$root/var/lib/dpkg"} -W -f='${Conffiles}' korvel) == *" /etc/korvel/korvel.conf "* ]] ||
        fail "/etc/korvel/korvel.conf is not a conffile"
    if [ -z "$root" ] && command -v systemd-analyze >/dev/null; then
        said=$(systemd-analyze verify "$units/korvel.service" "$units/korvel@upstairs.service" 2>&1) ||
            fail "systemd-analyze verify: $said"
        [ -z "$said" ] || fail "systemd-analyze verify says:"$'\n'"$said"
    fi

    # What the admin and the service add: a setting, a line's configuration.
    sed -i 's/^#caller-id = false/caller-id = true/' "$conf"
    edited=$(cat "$conf")
    mkdir -p "$root/var/lib/korvel"
    echo configuration > "$root/var/lib/korvel/TOLVERN.CFG"
    run_dpkg -i "$deb"
    [ "$(cat "$conf")" = "$edited" ] || fail "installing again wrote over the edited $conf"

    run_dpkg -r korvel
    [ "$(status)" = config-files ] || fail "dpkg -r: korvel is $(status)"
    for gone in "$root/usr/bin/korvel" "$units/korvel.service" "$units/korvel@.service"; do
        [ ! -e "$gone" ] || fail "dpkg -r left $gone"
    done
    [ "$(cat "$conf")" = "$edited" ] || fail "dpkg -r did not keep the edited $conf"
    [ -f "$root/var/lib/korvel/TOLVERN.CFG" ] || fail "dpkg -r did not keep /var/lib/korvel"

    echo "instance" > "$root/etc/korvel/upstairs.conf"
    run_dpkg -P korvel
    [ -z "$(status)" ] || [ "$(status)" = not-installed ] || fail "dpkg -P: korvel is $(status)"
    for gone in "$root/etc/korvel" "$root/var/lib/korvel"; do [ ! -e "$gone" ] || fail "dpkg -P left $gone"; done
    grep -q '^korvel:' "$root/etc/passwd" || fail "dpkg -P removed the user korvel"
}

# In a scratch root, with the machine's group dialout.
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/etc"
touch "$root/var/lib/dpkg/status"
dialout=$(getent group dialout || echo 'dialout:x:20:')
printf '%s\n' "${dialout%:*}:" > "$root/etc/group"
machine_before=$(ls -d /etc/korvel /var/lib/korvel 2>/dev/null || true)
lifecycle
[ "$(ls -d /etc/korvel /var/lib/korvel 2>/dev/null || true)" = "$machine_before" ] ||
    fail "the install into $root changed /etc/korvel or /var/lib/korvel of the machine"

if [ "${KORVEL_TEST_DPKG:-}" != 1 ]; then
    echo "ok (in a scratch root; KORVEL_TEST_DPKG=1 installs on the machine too)"
    exit 0
fi
# On the machine, one run of this test at a time, and only where there is
# nothing of korvel to disturb.
exec 9>/run/lock/korvel-dpkg-test.lock
flock -w 300 9 || fail "another run of this test holds /run/lock/korvel-dpkg-test.lock"
root=
[ -z "$(status)" ] || [ "$(status)" = not-installed ] || { echo "SKIP: korvel is installed on this machine ($(status))"; exit 77; }
if getent passwd korvel >/dev/null || getent group korvel >/dev/null; then
    echo "SKIP: this machine has a user or group korvel"
    exit 77
fi
for there in /etc/korvel /var/lib/korvel; do
    if [ -e "$there" ]; then echo "SKIP: this machine has $there"; exit 77; fi
done
on_machine=yes
lifecycle
echo ok
