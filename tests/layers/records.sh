#!/usr/bin/env bash
# Each layer of the program, and the shared platform layer, keeps its
# writable state in one record, which its reset renews (uiRecord:
# resetUiRecord, ..., all of them by resetProgramState; platformState:
# installPlatform). Any other writable global in a layer's library (a record
# that a reset would miss) fails here, by name. "-" for a layer that keeps
# no writable state at all.
#   tests/layers/records.sh libkorvel_ui.a uiRecord libkorvel_modem.a - libkorvel_platform.a platformState
set -uo pipefail
status=0
while [ $# -ge 2 ]; do
  library=$1 record=$2
  shift 2
  # Writable data: .data and .bss, not the read-only-after-relocation sections
  # (nor the exception and sanitizer bookkeeping that the compiler adds).
  symbols=$(nm -f sysv --defined-only -C "$library")
  if [ "$record" != - ] && ! grep -qE "^((\(anonymous namespace\)::)?$record) *\|" <<<"$symbols"; then
    echo "FAIL: $(basename "$library") defines no record $record"
    status=1
  fi
  others=$(awk -F'|' '{ section = $7; gsub(/ /, "", section); name = $1; sub(/ +$/, "", name) }
               section ~ /^\.(data|bss)/ && section !~ /^\.data\.rel\.ro/ && name !~ /^DW\.ref\./ && name !~ /^__odr_asan/ && name !~ /^\./ { print name }' <<<"$symbols" |
    sort -u | grep -vx "(anonymous namespace)::$record" | grep -vx "$record")
  if [ -n "$others" ]; then
    if [ "$record" = - ]; then echo "FAIL: $(basename "$library") keeps writable globals:"
    else echo "FAIL: $(basename "$library") keeps writable globals outside $record:"; fi
    # shellcheck disable=SC2001 # each line indented: sed says it more plainly than an expansion
    sed 's/^/  /' <<<"$others"
    if [ "$record" = - ]; then
      echo "  the layer has no record: make each a constant (constexpr, or const char* const), or give the layer one"
    else
      echo "  make each a member of $record (or a constant: constexpr, or const char* const)"
    fi
    status=1
  fi
done
[ "$status" = 0 ] && echo "every layer keeps its writable state in its one record"
exit "$status"
