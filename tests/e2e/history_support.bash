# Shared by the call-history scripts (history*.sh): korvel monitoring a
# simulated line in real time with caller ID on, its history in the scratch
# directory's state folder, what `korvel --calls` and the sqlite3 shell read
# of it, and another program that holds the file's write lock until told.
# Sourced after tmux_support.bash.

command -v python3 >/dev/null || { echo "SKIP: python3 is not installed"; exit 77; }

history=$WORK/state/korvel/calls.sqlite
holder=
trap 'release; cleanup' EXIT

# Writes the line (the `at` lines given, on the cadence the configuration
# learnt), korvel.conf with caller ID on, and TOLVERN.CFG logging every call.
# Times count from when monitoring opens the port; the modem's reset takes
# the first five seconds of them, and what rings then is not heard.
history_line() {
    printf '%s\n' 'cadence LL 0.5 1.0' "$@" >"$WORK/line.scn"
    printf '[line]\ncaller-id = true\n' >"$WORK/korvel.conf"
    write_config <<'LINES'
LOG ALL CALLS=-1 
LL/SS/LS RING1, PAUSE1, RING2, PAUSE2
LL= .5  1  .5  1 
LINES
}

start_monitoring() {
    start_shell 80 25
    run_korvel "KORVEL_COM1=sim:$WORK/line.scn" /G:M "2>$WORK/stderr"
    wait_for 'M O N I T O R I N G' 15 || fail "/G:M did not start monitoring"
}

# Alt+Q and Return to DOS; the end writes nothing more.
end_monitoring() {
    tm send-keys -t e2e M-q
    wait_for 'M A I N   M E N U' 15 || fail "Alt+Q did not return to the main menu"
    tm send-keys -t e2e d
    wait_for '^EXIT=0' 15 || fail "Return to DOS did not end with exit code 0"
}

# What the history holds of a number, as --calls prints it while korvel runs.
listed() { (cd "$WORK" && "$KORVEL" --calls --number "$1" --format csv 2>/dev/null | tail -n +2); }
has_call() { [ -n "$(listed "$1")" ]; }
rows() { sqlite3 -readonly "$history" 'SELECT count(*) FROM calls'; }
# The history is there with its table: korvel has made it.
history_made() { rows >/dev/null 2>&1; }

# Another program takes the write lock on the history once korvel has made
# it, and holds it until release.
hold_lock() {
    wait_until 15 history_made || fail "korvel did not make the history: $(cat "$WORK/stderr")"
    mkfifo "$WORK/held" "$WORK/release"
    python3 - "$history" "$WORK/held" "$WORK/release" <<'PY' &
import sqlite3, sys
db = sqlite3.connect(sys.argv[1], isolation_level=None)
db.execute("BEGIN IMMEDIATE")
with open(sys.argv[2], "w") as held:
    held.write("held\n")
open(sys.argv[3]).read()
db.execute("COMMIT")
PY
    holder=$!
    local said
    read -r said <"$WORK/held"
    [ "$said" = held ] || fail "the other program did not take the lock"
}

release() { [ -z "$holder" ] || { echo go >"$WORK/release"; wait "$holder" || true; holder=; }; }

# The writer met the lock and said so once, at the end (the screen was on).
said_locked() {
    [ "$(grep -c 'history: .*calls.sqlite: locked by another program; the calls wait in memory' "$WORK/stderr")" = 1 ] ||
        fail "the lock was not said once on standard error: $(cat "$WORK/stderr")"
}
