#!/usr/bin/env bash
# The committed pictures of docs/screens/ are the program's screens as it
# is now: tools/screenshots, run into a scratch folder, makes the same
# pictures, byte for byte, and no others; and they are in the demo's
# colours, whose hot keys stand out from the text.
#   tests/commands/screenshots.sh SOURCE_DIR BUILD_DIR KORVEL
set -euo pipefail
source_dir=$1 build_dir=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
scratch=$(mktemp -d "${TMPDIR:-/tmp}/korvel-screenshots-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

colours() { grep -E '^(FOREGROUND|BACKGROUND) COLOR=' "$1"; }
[ "$(colours "$source_dir/docs/screens/screens.scn")" = "$(colours "$source_dir/docs/demo-line.scn")" ] ||
    fail "the pictures' colours are not the demo's"
# A hot key is bright white, or dark grey where the text is bright white
# already; dark grey is lost on the demo's blue.
foreground=$(sed -n 's/^FOREGROUND COLOR= *\([0-9]*\) *$/\1/p' "$source_dir/docs/demo-line.scn")
[ "$foreground" != 15 ] || fail "the demo's text is bright white, so its hot keys are dark grey"

"$source_dir/tools/screenshots" "$build_dir" "$scratch/fresh" > /dev/null || fail "tools/screenshots ended with $?"
fresh=$(cd "$scratch/fresh" && printf '%s ' *)
committed=$(cd "$source_dir/docs/screens" && printf '%s ' *.svg)
[ "$fresh" = "$committed" ] || fail "the pictures made ($fresh) are not those committed ($committed)"
for picture in $fresh; do
  cmp -s "$scratch/fresh/$picture" "$source_dir/docs/screens/$picture" ||
    fail "docs/screens/$picture is not the screen the program shows now; run tools/screenshots and commit the pictures"
done
# The README and docs/ show each of them.
for picture in $fresh; do
  grep -rqF "screens/$picture" "$source_dir/README.md" "$source_dir/docs"/*.md || fail "no page shows $picture"
done
echo ok
