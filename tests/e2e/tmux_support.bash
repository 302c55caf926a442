# Shared by the end-to-end scripts: a private tmux server with one shell
# window, the start of korvel in it, and waits on what the window shows and
# what files hold. Sourced; ctest runs only the *.sh scripts.

KORVEL=$(readlink -f "$1")
WORK=$(mktemp -d "${TMPDIR:-/tmp}/korvel-e2e-XXXXXX")
# The process id and the scratch directory's random part: no other run, and
# no tmux server of the machine's own, has this socket.
SOCKET="korvel-e2e-$$-${WORK##*-}"
export HOME="$WORK" XDG_STATE_HOME="$WORK/state"

tm() { tmux -L "$SOCKET" -f /dev/null "$@"; }

cleanup() {
    local pid='' shell='' p
    if [ -s "$WORK/pid" ]; then pid=$(cat "$WORK/pid"); fi
    if [ -n "$pid" ]; then kill -TERM "$pid" 2>/dev/null || true; fi
    shell=$(tm display-message -p -t e2e '#{pane_pid}' 2>/dev/null || true)
    tm kill-server 2>/dev/null || true
    rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$SOCKET"
    # korvel and the window's shell write on their way out (the shell its
    # history): both are gone before the scratch directory goes.
    for p in $pid $shell; do wait_until 2 ended "$p" || true; done
    rm -rf "$WORK" 2>/dev/null || true
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    echo "--- the window shows:" >&2
    screen >&2 || true
    exit 1
}

# Starts the shell in a window of the given size, in the scratch directory.
start_shell() {
    tm new-session -d -x "$1" -y "$2" -s e2e -c "$WORK" "env -i HOME=$HOME XDG_STATE_HOME=$XDG_STATE_HOME PATH=/usr/bin:/bin TERM=tmux-256color PS1='$ ' bash --norc --noprofile"
    wait_for '\$' 10 || fail "the shell did not start"
}

screen() { tm capture-pane -p -t e2e; }
shows() { screen | grep -qE -- "$1"; }
shows_no() { ! shows "$1"; }
holds() { grep -qE -- "$2" "$1" 2>/dev/null; }

# Polls until the command succeeds, for at most n seconds of its own
# pauses: every 0.05 s in the first second, when most things come, then
# every 0.2 s, so that forty scripts side by side spend little of a small
# machine on looking. Every wait of the scripts is this one loop.
wait_until() {
    local total=$(($1 * 100)) left=$(($1 * 100)) pause
    shift
    while [ "$left" -gt 0 ]; do
        "$@" && return 0
        pause=$((left > total - 100 ? 5 : 20))
        sleep "0.$(printf %02d "$pause")"
        left=$((left - pause))
    done
    "$@"
}

# Waits until the window shows the pattern (grep -E), at most n seconds.
wait_for() { wait_until "$2" shows "$1"; }
# Waits until the window no longer shows the pattern.
wait_gone() { wait_until "$2" shows_no "$1"; }
# Waits until the file holds a line matching the pattern (grep -E).
wait_for_text() { wait_until "$3" holds "$1" "$2"; }

# Starts korvel in the window: leading NAME=VALUE words are put in its
# environment, the rest are its switches. Its process id goes to $WORK/pid
# and its exit status is shown as EXIT=n when it ends, or as MARKER=n with
# -m MARKER first (so that one run's line is never taken for the next one's).
# A redirection for korvel is one quoted word, as "2>$WORK/stderr": unquoted,
# it would redirect the keys sent to tmux instead (errors_go_to checks it).
# shellcheck disable=SC2120 # its arguments are optional: a run with none starts at the menu
run_korvel() {
    local marker=EXIT settings=()
    if [ "${1:-}" = -m ]; then marker=$2; shift 2; fi
    while [[ ${1:-} =~ ^[A-Za-z_][A-Za-z0-9_]*= ]]; do settings+=("$1"); shift; done
    tm send-keys -t e2e "${settings[*]} sh -c 'echo \$\$ > $WORK/pid; exec $KORVEL $*'; echo $marker=\$?" Enter
}

# Writes TOLVERN.CFG into the scratch directory: the defaults with the lines
# on standard input put in, as a scenario's config block names them.
write_config() {
    { echo "config TOLVERN.CFG"; cat; echo end; echo "until +0.001"; } >"$WORK/config.scn"
    "$(dirname "$KORVEL")/korvel-sim" --dir "$WORK" "$WORK/config.scn" >/dev/null || fail "the configuration was not written"
    rm "$WORK/config.scn"
}

korvel_pid() { cat "$WORK/pid"; }
# The running korvel's standard error is the file.
errors_go_to() { [ "$(readlink "/proc/$(korvel_pid)/fd/2")" = "$(readlink -f "$1")" ]; }
# The process is gone: ended and collected, not left a zombie.
gone() { [ ! -e "/proc/$1" ]; }
# The process has ended: gone, or a zombie that nothing more comes from.
ended() { gone "$1" || grep -q '^State:[[:space:]]*Z' "/proc/$1/status" 2>/dev/null; }

# A left-button press and release at a text cell (row, column), as the
# terminal reports them (SGR form).
click() { tm send-keys -t e2e -l $'\e'"[<0;$2;$1M"; tm send-keys -t e2e -l $'\e'"[<0;$2;$1m"; }

# The first start of a build at the main menu shows the introduction and
# records the build as seen; this makes that start and ends it, so that the
# next one goes straight on, and clears the window. A start with /G:M needs
# none of it: monitoring begun so leaves the introduction for a start at
# the menu, and the scripts that start so check that it is not held up.
past_first_start() {
    run_korvel
    wait_for 'P R E S E N T I N G' 15 || fail "the first start did not show the introduction"
    kill -TERM "$(korvel_pid)"
    wait_for '^EXIT=143' 10 || fail "SIGTERM did not end the program"
    tm send-keys -t e2e clear Enter
    wait_gone 'EXIT=143' 5 || fail "the screen was not cleared"
}

# Starts tests/e2e/pty_modem.py (RINGS: the RINGs of its call, three unless
# given) and sets `device` to its terminal; what it is sent goes to
# $WORK/heard. At the end the program goes first, then the modem, so that no
# program still looking for its port meets the pty's number in another use.
start_pty_modem() {
    python3 "$(dirname "${BASH_SOURCE[0]}")/pty_modem.py" "$WORK/device" "$WORK/heard" "$@" &
    PTY_MODEM=$!
    trap 'cleanup; kill "$PTY_MODEM" 2>/dev/null || true' EXIT
    wait_until 10 test -s "$WORK/device" || fail "the pty modem did not start"
    # shellcheck disable=SC2034 # read by the script that started the modem
    device=$(cat "$WORK/device")
}

# Writes $WORK/probe, a call command that keeps each call's KORVEL_CALL_
# variables, sorted, in the file its argument names: text the probe's own
# shell expands when a call starts it ('$PROBE_DIR/call', say), so that
# each call may have a file of its own.
write_call_probe() {
    {
        echo '#!/bin/sh'
        echo "env | grep '^KORVEL_CALL_' | sort > \"\$PROBE_DIR/call.tmp\""
        echo "mv \"\$PROBE_DIR/call.tmp\" \"$1\""
    } >"$WORK/probe"
    chmod +x "$WORK/probe"
}
