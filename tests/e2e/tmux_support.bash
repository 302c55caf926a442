# Shared by the end-to-end scripts: a private tmux server with one shell
# window, and waits on what the window shows. Sourced; ctest runs only the
# *.sh scripts.

KORVEL=$(readlink -f "$1")
WORK=$(mktemp -d "${TMPDIR:-/tmp}/korvel-e2e-XXXXXX")
SOCKET="korvel-e2e-$$"
export HOME="$WORK" XDG_STATE_HOME="$WORK/state"

tm() { tmux -L "$SOCKET" -f /dev/null "$@"; }

cleanup() {
    if [ -s "$WORK/pid" ]; then kill -TERM "$(cat "$WORK/pid")" 2>/dev/null || true; fi
    tm kill-server 2>/dev/null || true
    sleep 0.2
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

# Polls the window until it shows the pattern (grep -E), at most n seconds.
wait_for() {
    local pattern=$1 seconds=$2 tries
    tries=$((seconds * 10))
    while [ "$tries" -gt 0 ]; do
        screen | grep -qE -- "$pattern" && return 0
        sleep 0.1
        tries=$((tries - 1))
    done
    return 1
}

wait_gone() {
    local pattern=$1 seconds=$2 tries
    tries=$((seconds * 10))
    while [ "$tries" -gt 0 ]; do
        screen | grep -qE -- "$pattern" || return 0
        sleep 0.1
        tries=$((tries - 1))
    done
    return 1
}

# Runs korvel with its arguments; its process id goes to $WORK/pid and its
# exit status is shown as EXIT=n when it ends.
run_korvel() {
    tm send-keys -t e2e "sh -c 'echo \$\$ > $WORK/pid; exec $KORVEL $*'; echo EXIT=\$?" Enter
}

korvel_pid() { cat "$WORK/pid"; }

# A left-button press and release at a text cell (row, column), as the
# terminal reports them (SGR form).
click() { tm send-keys -t e2e -l $'\e'"[<0;$2;$1M"; tm send-keys -t e2e -l $'\e'"[<0;$2;$1m"; }

# The first start of a build shows the introduction and records the build
# as seen; this makes that start and ends it, so that the next one goes
# straight on, and clears the window.
past_first_start() {
    run_korvel
    wait_for 'P R E S E N T I N G' 15 || fail "the first start did not show the introduction"
    kill -TERM "$(korvel_pid)"
    wait_for '^EXIT=143' 10 || fail "SIGTERM did not end the program"
    tm send-keys -t e2e clear Enter
    wait_gone 'EXIT=143' 5 || fail "the screen was not cleared"
}
