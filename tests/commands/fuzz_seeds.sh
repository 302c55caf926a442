#!/usr/bin/env bash
# fuzz/make-corpus gives every fuzz target seeds taken from the tests: a
# target without seeds, or a change to a test's table that the script no
# longer reads, shows here rather than as a fuzzer that starts from nothing.
#   tests/commands/fuzz_seeds.sh SOURCE_DIR BUILD_DIR KORVEL
set -euo pipefail
source_dir=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v python3 >/dev/null || { echo "python3 is not installed"; exit 77; }
out=$(mktemp -d "${TMPDIR:-/tmp}/korvel-seeds-XXXXXX")
trap 'rm -rf "$out"' EXIT
"$source_dir/fuzz/make-corpus" "$out" >/dev/null || fail "fuzz/make-corpus ended with $?"

for source in "$source_dir"/fuzz/*_fuzz.cpp; do
    target=$(basename "$source" _fuzz.cpp)
    [ -n "$(ls "$out/$target" 2>/dev/null)" ] || fail "no seeds for $target"
done

# holds TARGET FILE: one seed of TARGET has exactly the bytes of FILE.
holds() {
    for seed in "$out/$1"/*; do cmp -s "$seed" "$2" && return 0; done
    fail "$1 has no seed $(od -An -c "$2" | tr -s ' ')"
}
# holds_bytes TARGET BYTES (a printf format)
holds_bytes() {
    # shellcheck disable=SC2059 # the bytes are given as a printf format
    printf "$2" >"$out/want"
    holds "$1" "$out/want"
}
holds scenario_run "$source_dir/tests/scenarios/first_run_intro.scn"
holds scenario_parse "$source_dir/docs/demo-line.scn"
holds config_read "$source_dir/docs/example.cfg"
holds settings_file "$source_dir/docs/korvel.conf"
holds_bytes settings_file '[line]\nring-source = "word"\n'   # a case of the settings file's tests
{ printf '\001'; cat "$source_dir/examples/blocked.txt"; } >"$out/list"
holds screening_list "$out/list"                            # an example list, for country 1
holds_bytes screening_list '\002555-1234x'                  # a line of the list reader's tests, for country 44
holds_bytes ncid_lines '5551234\0SMITH JOHN\0\0'            # a caller of the NCID lines' tests
holds_bytes ncid_lines '\0\0\0HELLO: CMD: send_log\r'         # a client's line of those tests
python3 -c 'import sys; sys.stdout.write("[" + ".".join(["a"] * 50000) + "]\n")' >"$out/many-parts"
holds settings_file "$out/many-parts"                        # a header of 50,000 parts
holds config_round_trip "$source_dir/tests/scenario/week/weekdays.cfg"
holds_bytes call_log 'A-B-H Call SS on 05-07-1993 at 21:40'   # a line of the import's tests
# the configurations scenarios write, with the line ends the runner gives
# them: a `file` block, and a `config` block as korvel-sim expands it
mkdir "$out/files" "$out/config"
"$source_dir/tools/scenario-files" "$source_dir/docs/demo-line.scn" "$out/files"
holds config_read "$out/files/TOLVERN.CFG"
{ grep -vE '^(at|until) ' "$source_dir/tests/scenarios/config_lf_line_ends.scn"; echo 'until +0.001'; } >"$out/config.scn"
"$2/korvel-sim" --dir "$out/config" "$out/config.scn" >/dev/null
holds config_read "$out/config/TOLVERN.CFG"
# a configuration test's one-line edit of the defaults file
edit=$(grep -l $'^comprt= 4 \r$' "$out/config_read"/* | head -1 || true)
{ [ -n "$edit" ] && [ "$(grep -c $'\r$' "$edit")" = 66 ]; } || fail "config_read has no edit of the defaults file"
holds_bytes command_tail '/R:2SS4LL3SL0SS1XX'          # a start-up test's tail
holds_bytes command_tail '/AA:SS /S:4'                 # a scenario's args line
holds_bytes key_decoder '\0\033[A\033[B\033[D\033[C'  # arrows, all at once
holds_bytes key_decoder '\0\033[\376\001A'           # a sequence split across reads, 5 ms apart
holds_bytes key_decoder '300\0\033\376\020q'         # an Esc delay a test sets
echo ok
