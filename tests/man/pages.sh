#!/usr/bin/env bash
# The manual pages built from docs/man/*.scd: one for each source, where
# `man` finds them by name under build/man, rendered without a warning, and
# headed with the version that korvel --version prints.
#   tests/man/pages.sh SOURCE_DIR BUILD_DIR KORVEL
set -euo pipefail
source_dir=$1 build_dir=$2
if ! command -v scdoc >/dev/null; then
    echo "SKIP: scdoc is not installed, so no manual pages are built"
    exit 77
fi
export MANPATH="$build_dir/man" MANWIDTH=80 LC_ALL=C.UTF-8
version=$("$3" --version | sed -n '1s/^korvel (Ringwarden) //p')
status=0
for source in "$source_dir"/docs/man/*.scd; do
    page=$(basename "$source" .scd)        # korvel.1
    name=${page%.*} section=${page##*.}
    page_title="$name($section)"
    header=$(head -n 1 "$source")
    [ "$header" = "$page_title \"Ringwarden $version\" \"Ringwarden manual\"" ] ||
        { echo "FAIL: $page's first line is $header, not of version $version"; status=1; }
    found=$(man -w "$section" "$name" 2>&1) || { echo "FAIL: man does not find $name($section): $found"; status=1; continue; }
    [ "$found" = "$build_dir/man/man$section/$page" ] || { echo "FAIL: $name($section) found at $found"; status=1; }
    warnings=$(groff -k -man -Tutf8 -ww -z "$found" 2>&1)
    [ -z "$warnings" ] || { echo "FAIL: $page renders with warnings:"; echo "$warnings"; status=1; }
    text=$(man "$section" "$name" 2>/dev/null | col -b)
    grep -q "^NAME" <<<"$text" || { echo "FAIL: $page has no NAME section"; status=1; }
    grep -q "^ *$name - " <<<"$text" || { echo "FAIL: $page does not begin its NAME with \"$name - \""; status=1; }
    grep -q "^SEE ALSO" <<<"$text" || { echo "FAIL: $page has no SEE ALSO"; status=1; }
done
[ "$status" = 0 ] && echo "ok"
exit "$status"
