#!/usr/bin/env bash
# cpack -G DEB makes the Debian package of the build, in a scratch folder: it
# is named korvel_VERSION_ARCH.deb with the version --version prints, which
# is also its changelog's newest entry; its control fields are the project's,
# its maintainer the one who signed that entry; its Depends names the package
# of every library the binaries link, and what makes the user; it holds the
# installed files under /usr and the settings file under /etc, marked as a
# conffile, and nothing else; its maintainer scripts are shell scripts that
# stop at the first error; and the korvel and korvel-sim unpacked from it
# run. Installing it is tests/install/dpkg.sh.
#   tests/install/package.sh SOURCE_DIR BUILD_DIR KORVEL
set -euo pipefail
source_dir=$1 build_dir=$2 korvel=$3
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in cpack dpkg-deb dpkg-shlibdeps readelf ldd; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed (dpkg-dev, binutils), so no package is made"
        exit 77
    fi
done
work=$(mktemp -d "${TMPDIR:-/tmp}/korvel-package-XXXXXX")
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_STATE_HOME=$work/home/state

said=$(cpack -G DEB --config "$build_dir/CPackConfig.cmake" -B "$work/out" 2>&1) || fail "cpack: $said"
version=$("$korvel" --version | sed -n '1s/^korvel (Ringwarden) //p')
deb=$work/out/korvel_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no package $(basename "$deb"); cpack made: $(ls "$work/out")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = korvel ] || fail "Package is $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version is $(field Version), --version says $version"
[ "$(field Section)" = comm ] || fail "Section is $(field Section)"
# The maintainer is the licence's copyright holder, with an address, and
# signed the changelog's newest entry, which is this version.
holder=$(sed -n 's/^Copyright (c) [0-9]* //p' "$source_dir/LICENSE")
maintainer=$(field Maintainer)
[[ ${maintainer,,} =~ ^${holder,,}\ \<[^@\ ]+@[^@\ ]+\.[a-z]+\>$ ]] ||
    fail "Maintainer is $maintainer, not the licence's holder $holder with an address"
changelog=$source_dir/cmake/debian/changelog
[ "$(head -n 1 "$changelog")" = "korvel ($version) unstable; urgency=medium" ] ||
    fail "the changelog's newest entry is not $version: $(head -n 1 "$changelog")"
signed=$(grep -m 1 '^ -- ' "$changelog")
[ "${signed#" -- $maintainer  "}" != "$signed" ] || fail "the changelog's newest entry is signed $signed"
description=$(field Description)
[ "$(wc -l <<<"$description")" -gt 3 ] || fail "the description has no long text: $description"
long=$(awk 'length > 80' <<<"$description")
[ -z "$long" ] || fail "description lines longer than 80 columns: $long"

# Every library a binary links comes with the package that holds it; the
# user comes from systemd-sysusers.
depends=$(field Depends)
grep -Eq '(^|, )systemd \| systemd-standalone-sysusers( |,|$)' <<<"$depends" ||
    fail "Depends does not name systemd-sysusers' packages: $depends"
# The package names of Depends, one a line, without their versions.
depends_names=$(tr ',|' '\n' <<<"$depends" | awk '{ print $1 }')
owner() {   # the package of a library file, with or without merged /usr
    local path=$1 found
    for p in "$path" "${path#/usr}" "/usr$path"; do
        found=$(dpkg -S "$p" 2>/dev/null | head -n 1) && [ -n "$found" ] && { echo "${found%%:*}"; return; }
    done
    return 1
}
for program in korvel korvel-sim; do
    binary=$build_dir/$program
    for library in $(readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
        path=$(ldd "$binary" | awk -v lib="$library" '$1 == lib { print $3 }')
        [ -n "$path" ] || fail "$program's $library is not found by ldd"
        package=$(owner "$(readlink -f "$path")") || package=$(owner "$path") ||
            fail "no installed package holds $path"
        grep -Fqx "$package" <<<"$depends_names" ||
            fail "$program links $library from $package, which Depends does not name: $depends"
    done
done

# The files: those of an install under /usr, readable by all, owned by root.
# shellcheck source=installed-files.bash
source "$source_dir/tests/install/installed-files.bash"
expected=$(installed_files "$source_dir" | sed -e 's|^|usr/|' -e 's|^usr/etc/|etc/|')
listing=$(dpkg-deb -c "$deb")
held=$(awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' <<<"$listing")
difference=$(diff <(sort <<<"$expected") <(sort <<<"$held")) ||
    fail "the package's files differ from an install's (< missing, > not expected):"$'\n'"$difference"
owners=$(awk '$2 != "root/root"' <<<"$listing")
[ -z "$owners" ] || fail "files not owned by root: $owners"
modes=$(awk '$1 !~ /^(drwxr-xr-x|-rw-r--r--|-rwxr-xr-x)$/' <<<"$listing")
[ -z "$modes" ] || fail "files with unusual modes: $modes"

# What dpkg keeps through upgrades and removes only on purge; the scripts
# dpkg runs.
control=$work/control
dpkg-deb -e "$deb" "$control"
[ "$(cat "$control/conffiles")" = /etc/korvel/korvel.conf ] ||
    fail "the conffiles are: $(cat "$control/conffiles")"
for script in postinst prerm postrm; do
    [ -x "$control/$script" ] || fail "no $script"
    [ "$(head -n 1 "$control/$script")" = "#!/bin/sh" ] || fail "$script is not a shell script"
    grep -qx 'set -e' "$control/$script" || fail "$script goes on after an error"
    sh -n "$control/$script" || fail "$script does not parse"
done
unexpected=$(find "$control" -mindepth 1 -printf '%P\n' | grep -Evx 'control|md5sums|conffiles|postinst|prerm|postrm' || true)
[ -z "$unexpected" ] || fail "unexpected control files: $unexpected"

dpkg-deb -x "$deb" "$work/root"
# The units run the packaged korvel on the packaged settings.
units=$work/root/usr/lib/systemd/system
for unit in korvel.service korvel@.service; do
    grep -qx 'ExecStart=/usr/bin/korvel --headless /G:M' "$units/$unit" ||
        fail "$unit does not start /usr/bin/korvel: $(grep '^ExecStart=' "$units/$unit")"
done
grep -qx 'Environment=KORVEL_CONF=/etc/korvel/korvel.conf' "$units/korvel.service" ||
    fail "korvel.service does not read /etc/korvel/korvel.conf"
grep -qx 'Environment=KORVEL_CONF=/etc/korvel/%i.conf' "$units/korvel@.service" ||
    fail "korvel@.service does not read /etc/korvel/INSTANCE.conf"
for program in korvel korvel-sim; do
    out=$(cd / && env -i PATH=/usr/bin:/bin "$work/root/usr/bin/$program" --version </dev/null) ||
        fail "the packaged $program --version ended with $?"
    [ "$(head -n 1 <<<"$out")" = "$program (Ringwarden) $version" ] ||
        fail "the packaged $program --version printed: $out"
done
echo ok
