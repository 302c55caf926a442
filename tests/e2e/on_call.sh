#!/usr/bin/env bash
# The call command on a real terminal: korvel under /G:M with COM1 on a
# simulated line in real time and KORVEL_ON_CALL naming a probe script.
# Logging is off (the default), and each call still starts the probe, which
# gets the call in its environment, /dev/null for its standard descriptors
# and nothing of the terminal. The first probe ends at once and is collected
# by the running program (no zombie is left); the second hangs on a FIFO,
# and monitoring goes on regardless: Alt+Q and D end korvel while it waits.
set -euo pipefail
source "$(dirname "$0")/tmux_support.bash"

# A short cadence, learned, so that a call is over soon after its last
# burst; the first call comes once monitoring has reset the modem.
printf 'cadence LL 0.5 1.0\nat +5 call LL 1\nat +2.5 call LL 2\n' >"$WORK/line.scn"
write_config <<'LINES'
LL/SS/LS RING1, PAUSE1, RING2, PAUSE2
LL= .5  1  .5  1 
LINES
cat >"$WORK/probe" <<'PROBE'
#!/bin/sh
out="$PROBE_DIR/call.$$"
# The shell's own descriptors, read from a subshell before any is redirected.
fds=$(for f in /proc/$$/fd/*; do echo "FD ${f##*/} $(readlink "$f")"; done)
env | grep '^KORVEL_CALL_' | sort > "$out.tmp"
echo "$fds" >> "$out.tmp"
mv "$out.tmp" "$out"
if [ -p "$PROBE_DIR/hold" ]; then read -r line < "$PROBE_DIR/hold"; fi
PROBE
chmod +x "$WORK/probe"
reports() { for f in "$WORK"/call.*; do if [ -e "$f" ] && [ "${f%.tmp}" = "$f" ]; then echo "$f"; fi; done; }
has_reports() { [ "$(reports | wc -l)" -ge "$1" ]; }

start_shell 80 25
run_korvel "PROBE_DIR=$WORK" "KORVEL_ON_CALL=$WORK/probe" "KORVEL_COM1=sim:$WORK/line.scn" /G:M
wait_for 'M O N I T O R I N G' 15 || fail "/G:M did not start monitoring"

wait_until 40 has_reports 1 || fail "the first call started no command"
first=$(reports | head -n 1)
pid=${first##*.}
grep -qx 'KORVEL_CALL_KIND=incoming' "$first" || fail "no kind in: $(cat "$first")"
grep -qx 'KORVEL_CALL_RINGS=1' "$first" || fail "no ring count in: $(cat "$first")"
grep -qE '^KORVEL_CALL_TIME=[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}$' "$first" || fail "no time in: $(cat "$first")"
for fd in 0 1 2; do grep -qx "FD $fd /dev/null" "$first" || fail "fd $fd is not /dev/null: $(cat "$first")"; done
grep -E '^FD ' "$first" | grep -qE '/dev/(pts|tty)' && fail "the terminal was passed on: $(cat "$first")"
# Ended at once, and collected: its process is gone, not left a zombie.
wait_until 10 gone "$pid" || fail "the ended command was not collected: $(grep -E "^(State|PPid)" "/proc/$pid/status"), korvel $(korvel_pid)"

mkfifo "$WORK/hold"
wait_until 60 has_reports 2 || fail "the second call started no command"
second=$(reports | grep -v "^$first\$")
held=${second##*.}
grep -qx 'KORVEL_CALL_RINGS=2' "$second" || fail "the second call: $(cat "$second")"
[ -e "/proc/$held" ] || fail "the hanging command is not running"
tm send-keys -t e2e M-q
wait_for 'M A I N   M E N U' 15 || fail "Alt+Q did not return to the main menu while the command hangs"
tm send-keys -t e2e d
wait_for '^EXIT=0' 15 || fail "Return to DOS did not end with exit code 0"
[ -e "/proc/$held" ] || fail "the command did not outlive korvel"
echo go > "$WORK/hold"
echo "ok"
