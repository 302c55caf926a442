#!/usr/bin/env bash
# Terminals with no colours (vt100, vt220): the menus' normal text is plain,
# a hot-key letter of the main menu is underlined (and bold, being brighter
# than the menu's text) and the field being edited in the configuration
# menu is in reverse video. The window's cells are read with their SGR
# attributes (capture-pane -e).
set -euo pipefail
source "$(dirname "$0")/tmux_support.bash"

styled() { tm capture-pane -p -e -t e2e; }
# The SGR sequence just before the text on the window, or "none".
attributes_before() {
    local text=$1 line
    line=$(styled | grep -F -- "$text" | head -1) || true
    [ -n "$line" ] || { echo "missing"; return; }
    line=${line%%"$text"*}
    if [[ $line =~ $'\e'\[([0-9\;]*)m$ ]]; then echo "${BASH_REMATCH[1]}"; else echo none; fi
}
# The SGR attributes of the letter just before the text (the resets after
# the letter passed over).
letter_before() {
    local letter=$1 text=$2 line
    line=$(styled | grep -F -- "$text" | head -1) || true
    line=${line%%"$text"*}
    while [[ $line =~ ^(.*)$'\e'\[(0|39|49)m$ ]]; do line=${BASH_REMATCH[1]}; done
    [[ $line == *"$letter" ]] || { echo "missing"; return; }
    line=${line%"$letter"}
    if [[ $line =~ $'\e'\[([0-9\;]*)m$ ]]; then echo "${BASH_REMATCH[1]}"; else echo none; fi
}
has() { [[ ";$1;" == *";$2;"* ]]; }

start_shell 80 25
past_first_start
for type in vt100 vt220; do
    tm send-keys -t e2e clear Enter
    run_korvel -m "EXIT-$type" TERM=$type KORVEL_COM1=/nonexistent/modem
    wait_for 'M A I N   M E N U' 15 || fail "$type: the menu did not come up"
    wait_for 'Press High-Lighted Key' 10 || fail "$type: the menu's prompt did not come up"
    normal=$(attributes_before 'Begin')
    [ "$normal" = none ] || fail "$type: the menu's normal text has attributes $normal"
    hot=$(letter_before C 'onfigure')
    has "$hot" 4 || fail "$type: the hot key C of Configure is not underlined (attributes $hot)"
    hot=$(letter_before M 'onitoring')
    has "$hot" 4 || fail "$type: the hot key M of Monitoring is not underlined (attributes $hot)"
    if styled | grep -qF $'\e[7m'; then fail "$type: something of the main menu is in reverse video"; fi

    tm send-keys -t e2e C
    wait_for 'Configuration Menu' 10 || fail "$type: Configure did not lead to the configuration menu"
    tm send-keys -t e2e 5
    wait_for 'Name of Log File : TOLVERN\.LOG∙' 5 || fail "$type: item 5 did not open its field"
    field=$(attributes_before 'TOLVERN.LOG')
    has "$field" 7 || fail "$type: the field being edited is not in reverse video (attributes $field)"
    label=$(attributes_before '(5) Name of Log File')
    [ "$label" = none ] || fail "$type: the label of the field has attributes $label"
    tm send-keys -t e2e Enter
    tm send-keys -t e2e Z
    wait_for 'M A I N   M E N U' 10 || fail "$type: Z did not leave the configuration menu"
    tm send-keys -t e2e D
    wait_for "^EXIT-$type=0" 15 || fail "$type: Return to DOS did not end the program with 0"
done
echo "ok"
