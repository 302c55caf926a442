#!/usr/bin/env bash
# examples/korvel-tmux.service: systemd-analyze finds nothing to say about it
# (where systemd is installed), and its ExecStart and ExecStop do what the
# unit relies on, run here with a private tmux socket and a stub korvel:
# korvel starts detached with /G:M on an 80x25 terminal, in the working
# directory, with the unit's environment (which names korvel.conf and sets no
# port over it); the tmux server ends when korvel ends (so systemd starts it
# again); ExecStop hangs up on korvel.
#   tests/examples/systemd_unit.sh SOURCE_DIR BUILD_DIR KORVEL
set -euo pipefail
unit=$1/examples/korvel-tmux.service build_dir=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/korvel-unit-XXXXXX")
socket="korvel-unit-test-$$"
cleanup() { tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Every line is a comment, a section or a Key=value of a known section.
awk '
  /^[ \t]*(#|;|$)/ { next }
  /^\[(Unit|Service|Install)\]$/ { section = $0; next }
  section != "" && /^[A-Za-z]+=/ { next }
  { print FILENAME ":" NR ": not a unit line: " $0; bad = 1 }
  END { exit bad }
' "$unit" || fail "the unit has lines systemd would not read"

value() { sed -n "s/^$1=//p" "$unit"; }
[ "$(value Type)" = forking ] || fail "Type is not forking"
[ "$(value Restart)" = always ] || fail "Restart is not always"
[ "$(value ExecStart | wc -l)" = 1 ] || fail "not exactly one ExecStart"

if command -v systemd-analyze >/dev/null; then
    cp "$unit" "$work/korvel-tmux.service"
    # The Documentation= pages are looked up with man: the built ones, or none.
    if [ -d "$build_dir/man" ]; then export MANPATH="$build_dir/man"; else sed -i '/^Documentation=/d' "$work/korvel-tmux.service"; fi
    said=$(systemd-analyze verify "$work/korvel-tmux.service" 2>&1) || fail "systemd-analyze verify: $said"
    [ -z "$said" ] || fail "systemd-analyze verify says:"$'\n'"$said"
else
    echo "systemd-analyze is not installed: the unit's lines were checked by their form only"
fi

if ! command -v tmux >/dev/null; then
    echo "SKIP: tmux is not installed, so the unit's commands cannot run"
    exit 77
fi

# The unit's commands, on a private socket and with the stub in korvel's place.
command_of() {
    value "$1" | sed -e "s| -L korvel | -L $socket |" -e "s|/usr/local/bin/korvel|$work/korvel|"
}
mkdir "$work/dir"
cat > "$work/korvel" <<STUB
#!/bin/sh
trap 'echo hangup >> "$work/seen"; exit 129' HUP
{ echo "args \$*"; echo "dir \$(pwd)"; echo "size \$(stty size)"; echo "conf \$KORVEL_CONF"; echo "com1 \${KORVEL_COM1-unset}"; } > "$work/seen"
[ -e "$work/stay" ] || exit 0
while :; do sleep 0.05; done
STUB
chmod +x "$work/korvel"

# Polls (at most 5 s) until the command succeeds.
await() {
    local tries=100
    until "$@"; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || return 1
        sleep 0.05
    done
}
server_gone() { ! tmux -L "$socket" has-session 2>/dev/null; }
start() {
    local environment
    environment=$(value Environment)
    (cd "$work/dir" && env "$environment" sh -c "$(command_of ExecStart)") || fail "ExecStart failed"
}

start
await grep -q '^com1' "$work/seen" || fail "korvel did not start in the session"
grep -qx 'args /G:M' "$work/seen" || fail "korvel got: $(grep args "$work/seen")"
grep -qx "dir $work/dir" "$work/seen" || fail "korvel ran in $(grep dir "$work/seen")"
grep -qx 'size 25 80' "$work/seen" || fail "the terminal is $(grep size "$work/seen")"
grep -qx 'conf /etc/korvel/korvel.conf' "$work/seen" || fail "KORVEL_CONF is $(grep conf "$work/seen")"
grep -qx 'com1 unset' "$work/seen" || fail "the port is set in the environment, over korvel.conf: $(grep com1 "$work/seen")"
await server_gone || fail "the tmux server stays after korvel ended, so systemd would not restart it"

touch "$work/stay"
start
await grep -q '^com1' "$work/seen" || fail "korvel did not start again"
sh -c "$(command_of ExecStop)" || fail "ExecStop failed"
await grep -qx hangup "$work/seen" || fail "ExecStop did not hang up on korvel"
await server_gone || fail "the tmux server stays after ExecStop"
echo ok
