#!/usr/bin/env bash
# The committed picture of the web page is of the page as it is now: it was
# taken of the page's files as they are (tools/web-screenshot keeps their
# digest beside it), it is a PNG, and the documents show it.
#   tests/commands/web_screenshot.sh SOURCE_DIR BUILD_DIR KORVEL
set -euo pipefail
source_dir=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
picture="$source_dir/docs/screens/web-page.png"
[ -f "$picture" ] || fail "no docs/screens/web-page.png: run tools/web-screenshot"
[ "$(head -c 8 "$picture" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "web-page.png is not a PNG"
[ "$(cat "$picture.sources")" = "$("$source_dir/tools/web-page-digest")" ] ||
    fail "docs/screens/web-page.png was taken of other page files; run tools/web-screenshot and commit it"
grep -qF "screens/web-page.png" "$source_dir/README.md" || fail "the README does not show the web page"
grep -qF "screens/web-page.png" "$source_dir/docs/web.md" || fail "docs/web.md does not show the web page"
echo ok
