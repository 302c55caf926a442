# shellcheck shell=bash
# The checks of a headless systemd unit, shared by the test of the example
# units (tests/examples/headless_unit.sh) and of the installed ones
# (tests/install/service.sh): the unit's lines, systemd-analyze, and its
# ExecStart run by hand as systemd would run it. Sourced; the script sets
# `set -euo pipefail` and defines fail.

# unit_value UNIT KEY: the values of KEY= in UNIT, one a line.
unit_value() { sed -n "s/^$2=//p" "$1"; }

# unit_check_lines UNIT: every line is a comment, a section or a Key=value
# of a known section.
unit_check_lines() {
    awk '
      /^[ \t]*(#|;|$)/ { next }
      /^\[(Unit|Service|Install)\]$/ { section = $0; next }
      section != "" && /^[A-Za-z]+=/ { next }
      { print FILENAME ":" NR ": not a unit line: " $0; bad = 1 }
      END { exit bad }
    ' "$1" || fail "$1 has lines systemd would not read"
}

# unit_check_service UNIT: what every headless unit of korvel must be: a
# notify service with a watchdog, run as a user of its own in the group
# dialout in its state directory, with its port in korvel.conf (never in
# the environment), able to reach a broker, and pointing at the manual of
# korvel.conf.
unit_check_service() {
    local unit=$1 value
    [ "$(unit_value "$unit" Type)" = notify ] || fail "$unit: Type is not notify"
    [ "$(unit_value "$unit" ExecStart | wc -l)" = 1 ] || fail "$unit: not exactly one ExecStart"
    grep -q -- '--headless' <<<"$(unit_value "$unit" ExecStart)" || fail "$unit: ExecStart does not run korvel --headless"
    value=$(unit_value "$unit" User)
    if [ -z "$value" ] || [ "$value" = root ]; then fail "$unit: runs as root"; fi
    grep -qw dialout <<<"$(unit_value "$unit" SupplementaryGroups)" || fail "$unit: the user is not given the group dialout"
    [ "$(unit_value "$unit" WorkingDirectory)" = "/var/lib/$(unit_value "$unit" StateDirectory)" ] ||
        fail "$unit: WorkingDirectory is not the StateDirectory"
    [ -n "$(unit_value "$unit" WatchdogSec)" ] || fail "$unit: no WatchdogSec"
    value=$(unit_value "$unit" Environment)
    ! grep -q 'KORVEL_COM[0-9]' <<<"$value" || fail "$unit: the port is set in the environment, over korvel.conf: $value"
    grep -q '^KORVEL_CONF=/' <<<"$value" || fail "$unit: names no korvel.conf (KORVEL_CONF)"
    value=" $(unit_value "$unit" RestrictAddressFamilies) "
    for family in AF_UNIX AF_INET AF_INET6; do
        [[ $value == *" $family "* ]] || fail "$unit: RestrictAddressFamilies leaves out $family:$value"
    done
    grep -qw 'man:korvel.conf(5)' <<<"$(unit_value "$unit" Documentation)" || fail "$unit: no Documentation=man:korvel.conf(5)"
}

# unit_verify MANPATH UNIT_FILE...: systemd-analyze finds nothing to say, the
# pages of Documentation= looked up in MANPATH (or none, where no pages were
# built). A file named NAME@INSTANCE.service beside NAME@.service is that
# instance of the template.
unit_verify() {
    local manpath=$1 said
    shift
    if ! command -v systemd-analyze >/dev/null; then
        echo "systemd-analyze is not installed: the units' lines were checked by their form only"
        return 0
    fi
    if [ -d "$manpath" ]; then
        said=$(MANPATH=$manpath systemd-analyze verify "$@" 2>&1) || fail "systemd-analyze verify $*: $said"
    else
        said=$(systemd-analyze verify "$@" 2>&1 | grep -v 'Documentation=\|man:' || true)
    fi
    [ -z "$said" ] || fail "systemd-analyze verify $* says:"$'\n'"$said"
}

# unit_start UNIT INSTANCE KORVEL CONF STATE LOGS: runs the unit's ExecStart
# in the background as systemd would run it: in STATE as its working
# directory, with the unit's environment (and STATE_DIRECTORY, as systemd
# sets it) and nothing else, no terminal, standard input /dev/null, as an
# unprivileged user when the test runs as root. INSTANCE takes the place of %i (empty for a unit that is no
# template); the installed korvel path of the unit becomes KORVEL, and its
# KORVEL_CONF becomes CONF (unless CONF is empty). Standard output and error
# go to LOGS.out and LOGS.err; the process is unit_pid.
unit_start() {
    local unit=$1 instance=$2 korvel=$3 conf=$4 state=$5 logs=$6 assignment command environment=() run_as=()
    mkdir -m 750 "$state"
    while read -r assignment; do
        assignment=${assignment//%i/$instance}
        case "$assignment" in KORVEL_CONF=*) assignment="KORVEL_CONF=${conf:-${assignment#KORVEL_CONF=}}" ;; esac
        environment+=("$assignment")
    done < <(unit_value "$unit" Environment)
    # systemd names the state directory it made for the unit.
    [ -z "$(unit_value "$unit" StateDirectory)" ] || environment+=("STATE_DIRECTORY=$state")
    conf=${conf:-$(sed -n 's/^KORVEL_CONF=//p' <<<"$(printf '%s\n' "${environment[@]}")")}
    if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null && id nobody >/dev/null 2>&1; then
        chown nobody "$state"
        run_as=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups)
        "${run_as[@]}" test -x "$korvel" -a -r "$conf" || run_as=()
    fi
    command=$(unit_value "$unit" ExecStart)
    command=${command//%i/$instance}
    command="$korvel ${command#* }"
    (
        cd "$state" || exit
        # shellcheck disable=SC2086 # the command's words are split as systemd splits them
        exec setsid env -i PATH=/usr/bin:/bin HOME="$state" "${environment[@]}" \
            "${run_as[@]}" $command </dev/null >"$logs.out" 2>"$logs.err"
    ) &
    # shellcheck disable=SC2034 # read by the script that sources this file
    unit_pid=$!
}

# unit_await_monitoring LINE_LOG PID: monitoring has begun (the modem is
# sent its monitoring setup) within 10 seconds, while the process runs.
unit_await_monitoring() {
    local log=$1 pid=$2
    for _ in $(seq 100); do
        grep -q 'TX "ATX4S0=0E0Q1<CR>"' "$log" 2>/dev/null && return 0
        kill -0 "$pid" 2>/dev/null || fail "korvel ended before monitoring began"
        sleep 0.1
    done
    fail "no monitoring within 10 seconds ($log)"
}

# unit_stop PID: SIGTERM, as systemctl stop sends, ends it within 5 seconds.
unit_stop() {
    local pid=$1
    kill -TERM "$pid"
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.1; done
    fail "korvel did not end on SIGTERM"
}
