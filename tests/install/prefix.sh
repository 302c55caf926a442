#!/usr/bin/env bash
# cmake --install into a scratch prefix, as a user without root would: the
# installed korvel and korvel-sim are stripped, run from there and print the build's
# version; exactly the program, the manual pages and the documentation are
# installed (no tests, no build helpers); the documents' links lead to
# installed files; and `man` finds the pages under share/man, by MANPATH and
# by the prefix's bin/ on PATH.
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

# Stripped, as the Debian package has them: no symbol table is left.
for program in korvel korvel-sim; do
    if readelf -S "$prefix/bin/$program" | grep -q '\.symtab'; then
        fail "the installed $program is not stripped"
    fi
done

# The files, against what the source says should be there.
doc=share/doc/korvel
source "$source_dir/tests/install/installed-files.bash"
expected=$(installed_files "$source_dir")
installed=$(cd "$prefix" && find . -path ./home -prune -o ! -type d -printf '%P\n')
difference=$(diff <(sort <<<"$expected") <(sort <<<"$installed")) ||
    fail "the installed files differ from the expected ones (< missing, > not expected):"$'\n'"$difference"
cmp -s "$source_dir/LICENSE" "$prefix/$doc/copyright" || fail "$doc/copyright is not the licence"
for f in "$prefix"/$doc/examples/*.sh; do [ -x "$f" ] || fail "$f is not executable"; done
modes=$(find "$prefix" -mindepth 1 -path "$prefix/home" -prune -o -type d ! -perm -0755 -print)
[ -z "$modes" ] || fail "directories not readable by all: $modes"

# Every relative link of the installed documents leads to an installed file.
# The licence is installed as copyright, and the manual pages' sources as the
# pages themselves.
for md in "$prefix"/$doc/*.md "$prefix"/$doc/*/*.md; do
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
