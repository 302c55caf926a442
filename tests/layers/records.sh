#!/usr/bin/env bash
# The program and the shared platform layer each keep their writable state
# in one record, which one reset renews (programState: resetProgramState;
# platformState: installPlatform). Any other writable global in their
# libraries (a record that a reset would miss) fails here, by name.
#   tests/layers/records.sh libkorvel_program.a programState libkorvel_platform.a platformState
set -uo pipefail
status=0
while [ $# -ge 2 ]; do
  library=$1 record=$2
  shift 2
  # Writable data: .data and .bss, not the read-only-after-relocation sections
  # (nor the exception and sanitizer bookkeeping that the compiler adds).
  others=$(nm -f sysv --defined-only -C "$library" |
    awk -F'|' '{ section = $7; gsub(/ /, "", section); name = $1; sub(/ +$/, "", name) }
               section ~ /^\.(data|bss)/ && section !~ /^\.data\.rel\.ro/ && name !~ /^DW\.ref\./ && name !~ /^__odr_asan/ && name !~ /^\./ { print name }' |
    sort -u | grep -vx "(anonymous namespace)::$record" | grep -vx "$record")
  if [ -n "$others" ]; then
    echo "FAIL: $(basename "$library") keeps writable globals outside $record:"
    sed 's/^/  /' <<<"$others"
    echo "  make each a member of $record (or a constant: constexpr, or const char* const)"
    status=1
  fi
done
[ "$status" = 0 ] && echo "every writable record is in its layer's one state"
exit "$status"
