#!/usr/bin/env bash
# cmake --install into a scratch prefix, as a user without root would: the
# installed korvel and korvel-sim are stripped (no .comment either) and
# hardened, run from there and print the build's version; exactly the
# program, the service's files, the manual pages and the documentation are
# installed (no tests, no build helpers); the units name the installed korvel
# and settings file; that file holds every setting korvel has, commented out
# at its default, reads as no setting at all, and is kept when edited and
# installed again; the documents' links lead to installed files; and `man`
# finds the pages under share/man, by MANPATH and by the prefix's bin/ on
# PATH.
#   tests/install/prefix.sh SOURCE_DIR BUILD_DIR KORVEL
set -euo pipefail
source_dir=$1 build_dir=$2 korvel=$3
fail() { echo "FAIL: $*" >&2; exit 1; }
prefix=$(mktemp -d "${TMPDIR:-/tmp}/korvel-prefix-XXXXXX")
trap 'rm -rf "$prefix"' EXIT
export HOME=$prefix/home XDG_STATE_HOME=$prefix/home/state

said=$(cmake --install "$build_dir" --prefix "$prefix" 2>&1) || fail "cmake --install: $said"

# The installed binaries, with nothing of the build tree on their way.
version=$("$korvel" --version | sed -n '1s/^korvel (Ringwarden) //p')
[ -n "$version" ] || fail "the built korvel prints no version"
for program in korvel korvel-sim; do
    out=$(cd / && env -i PATH=/usr/bin:/bin "$prefix/bin/$program" --version </dev/null) ||
        fail "the installed $program --version ended with $?"
    [ "$(head -n 1 <<<"$out")" = "$program (Ringwarden) $version" ] ||
        fail "the installed $program --version printed: $out"
    # Written to a full disk, the version is lost: that is an error.
    if [ -w /dev/full ] && "$prefix/bin/$program" --version >/dev/full 2>/dev/null; then
        fail "$program --version on a full disk ended with 0"
    fi
done

# Stripped, as the Debian package has them: no symbol table is left, nor
# the compiler's notes. Hardened, unless built for the sanitizers or the
# debugger: every symbol bound at start, and the C library's checked buffer
# calls.
hardened=yes
grep -Eq '^(KORVEL_SANITIZE:BOOL=ON|CMAKE_BUILD_TYPE:STRING=Debug)$' "$build_dir/CMakeCache.txt" && hardened=
for program in korvel korvel-sim; do
    sections=$(readelf -S "$prefix/bin/$program")
    if grep -q '\.symtab' <<<"$sections"; then fail "the installed $program is not stripped"; fi
    if grep -q '\.comment' <<<"$sections"; then fail "the installed $program has a .comment section"; fi
    [ -n "$hardened" ] || continue
    grep -Eq '\(FLAGS\).*\bBIND_NOW\b|\(BIND_NOW\)' <<<"$(readelf -d "$prefix/bin/$program")" ||
        fail "the installed $program is not linked with -z now"
    grep -q '__[a-z_]*_chk\b' <<<"$(readelf --dyn-syms -W "$prefix/bin/$program")" ||
        fail "the installed $program calls none of the C library's checked functions (_FORTIFY_SOURCE)"
done

# The files, against what the source says should be there.
doc=share/doc/korvel
# shellcheck source=installed-files.bash
source "$source_dir/tests/install/installed-files.bash"
expected=$(installed_files "$source_dir")
installed=$(cd "$prefix" && find . -path ./home -prune -o ! -type d -printf '%P\n')
difference=$(diff <(sort <<<"$expected") <(sort <<<"$installed")) ||
    fail "the installed files differ from the expected ones (< missing, > not expected):"$'\n'"$difference"
cmp -s "$source_dir/LICENSE" "$prefix/$doc/copyright" || fail "$doc/copyright is not the licence"
for f in "$prefix/$doc"/examples/*.sh; do [ -x "$f" ] || fail "$f is not executable"; done
modes=$(find "$prefix" -mindepth 1 -path "$prefix/home" -prune -o -type d ! -perm -0755 -print)
[ -z "$modes" ] || fail "directories not readable by all: $modes"

# The units start the installed korvel, on the installed settings.
units=$prefix/lib/systemd/system
for unit in korvel.service korvel@.service; do
    grep -qx "ExecStart=$prefix/bin/korvel --headless /G:M" "$units/$unit" ||
        fail "$unit does not start $prefix/bin/korvel: $(grep '^ExecStart=' "$units/$unit")"
done
grep -qx "Environment=KORVEL_CONF=$prefix/etc/korvel/korvel.conf" "$units/korvel.service" ||
    fail "korvel.service does not read $prefix/etc/korvel/korvel.conf"
grep -qx "Environment=KORVEL_CONF=$prefix/etc/korvel/%i.conf" "$units/korvel@.service" ||
    fail "korvel@.service does not read $prefix/etc/korvel/INSTANCE.conf"

# The settings file: read as it is, every setting is at its default, and
# none is an unknown key; every setting korvel has is there, commented out
# at its default (one shown only as an example, "# key = ...", as the MQTT
# client's is, has a default that depends on the machine: only its line is
# looked for).
conf=$prefix/etc/korvel/korvel.conf
report=$(cd "$prefix" && env -i PATH=/usr/bin:/bin HOME="$prefix/home" KORVEL_CONF="$conf" \
    "$prefix/bin/korvel" --settings 2>"$prefix/settings.err") || fail "korvel --settings on $conf: $(cat "$prefix/settings.err")"
[ ! -s "$prefix/settings.err" ] || fail "korvel --settings on $conf says: $(cat "$prefix/settings.err")"
missing=$(awk -v conf="$conf" '
  FNR == NR && /^\[/ { section = $0; next }
  FNR == NR && / = / { key = $1; value = $0; sub(/^[^=]*= /, "", value); sub(/  # .*$/, "", value)
                      if (value != "" && $0 !~ /  # default$/) print "not at its default: " $0
                      want[section, key] = value; order[++n] = section SUBSEP key; next }
  FNR == NR { next }
  /^\[/ { section = $0; next }
  /^#[^ ]/ { key = substr($1, 2); value = $0; sub(/^[^=]*= /, "", value); sub(/ +#.*$/, "", value)
            found[section, key] = value }
  /^# [A-Za-z0-9_-]+ = / { found[section, $2] = want[section, $2] }
  END { for (i = 1; i <= n; i++) { split(order[i], p, SUBSEP)
          if (!((p[1], p[2]) in found)) print p[1] " " p[2] ": not in the file"
          else if (found[p[1], p[2]] != want[p[1], p[2]]) print p[1] " " p[2] ": " found[p[1], p[2]] ", the default " want[p[1], p[2]] } }
' <(printf '%s\n' "$report") "$conf")
[ -z "$missing" ] || fail "the installed korvel.conf is not every setting commented out at its default:"$'\n'"$missing"
uncommented=$(grep -Ev '^(#|\[[a-z-]+\]$|$)' "$conf" || true)
[ -z "$uncommented" ] || fail "the installed korvel.conf sets: $uncommented"

# Installed again, an edited settings file stays as it was; an unedited one
# is the new one.
sed -i 's/^#caller-id = false/caller-id = true/' "$conf"
grep -qx 'caller-id = true' "$conf" || fail "no #caller-id = false in $conf to edit"
edited=$(cat "$conf")
said=$(cmake --install "$build_dir" --prefix "$prefix" 2>&1) || fail "cmake --install again: $said"
[ "$(cat "$conf")" = "$edited" ] || fail "installing again wrote over the edited $conf"
grep -q "Kept: $conf" <<<"$said" || fail "installing again did not say that it kept $conf: $said"
rm "$conf"
said=$(cmake --install "$build_dir" --prefix "$prefix" 2>&1) || fail "cmake --install a third time: $said"
cmp -s "$build_dir/etc/korvel.conf" "$conf" || fail "a removed $conf was not installed again"

# Every relative link of the installed documents leads to an installed file.
# The licence is installed as copyright, and the manual pages' sources as the
# pages themselves.
for md in "$prefix/$doc"/*.md "$prefix/$doc"/*/*.md; do
    while read -r target; do
        target=${target%%#*}
        case "$target" in "" | *://* | mailto:* | LICENSE | docs/man/) continue ;; esac
        [ -e "$(dirname "$md")/$target" ] || fail "${md#"$prefix"/} links to $target, which is not installed"
    done < <(grep -o '\]([^)]*)' "$md" | sed 's/^](//; s/)$//' || true)
done

if ! command -v man >/dev/null; then
    echo "SKIP: man is not installed; the install itself is as expected"
    exit 77
fi
if ! command -v scdoc >/dev/null; then
    echo "SKIP: scdoc is not installed, so no manual pages were installed"
    exit 77
fi
export MANPATH=$prefix/share/man MANWIDTH=80 LC_ALL=C.UTF-8
for page in 1:korvel 1:korvel-sim 5:tolvern.cfg; do
    section=${page%%:*} name=${page#*:}
    found=$(man -w "$section" "$name" 2>&1) || fail "man does not find $name($section) in $MANPATH: $found"
    case "$found" in
        "$prefix/share/man/man$section/$name.$section"*) ;;
        *) fail "$name($section) found at $found" ;;
    esac
    text=$(man "$section" "$name" 2>/dev/null | col -b)
    grep -q "^ *$name - " <<<"$text" || fail "$name($section) does not render"
done
# With the prefix's bin/ on PATH, man looks in its share/man by itself.
found=$(env -u MANPATH PATH="$prefix/bin:$PATH" man -w 1 korvel 2>&1) || fail "man without MANPATH: $found"
[ "${found#"$prefix/share/man/"}" != "$found" ] || fail "with $prefix/bin on PATH, man finds korvel(1) at $found"
echo ok
