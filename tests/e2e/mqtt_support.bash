# A real message broker for the end-to-end scripts: Debian's mosquitto on a
# free loopback port with a configuration of its own (no persistence, a
# password file when asked for), and a mosquitto_sub that writes every
# message as "TOPIC PAYLOAD" lines into $WORK/sub.log. Both are stopped when
# the script ends, whatever happens. Sourced after tmux_support.bash.

BROKER_PID=
SUB_PID=
BROKER_PORT=

mqtt_cleanup() {
    [ -n "$SUB_PID" ] && kill "$SUB_PID" 2>/dev/null
    [ -n "$BROKER_PID" ] && kill -KILL "$BROKER_PID" 2>/dev/null
    wait 2>/dev/null || true
}
trap 'mqtt_cleanup; cleanup' EXIT

# shellcheck disable=SC2086 # the login is its options' words
broker_up() { mosquitto_sub -h 127.0.0.1 -p "$BROKER_PORT" -t korvel-probe -E -W 2 ${BROKER_LOGIN:-} >/dev/null 2>&1; }

# Writes the broker's configuration on a port no one listens on; with a user
# and a password, only that login is let in. The port is below the machine's
# range of ephemeral ports (above it where there is no room below): the
# local end of every outgoing connection takes one of those, the tests'
# own clients by the hundred, and a listener cannot have a port that one
# of them holds.
# shellcheck disable=SC2120 # its arguments are optional: a broker with none lets anyone in
make_broker() {
    local user=${1:-} password=${2:-} low high first=10000 count
    read -r low high </proc/sys/net/ipv4/ip_local_port_range 2>/dev/null || { low=32768 high=60999; }
    count=$((low - first))
    if [ "$count" -lt 1000 ]; then first=$((high + 1)) count=$((65536 - first)); fi
    for _ in $(seq 20); do
        BROKER_PORT=$((first + RANDOM % count))
        broker_up || break
    done
    {
        echo "listener $BROKER_PORT 127.0.0.1"
        echo "persistence false"
        # Every message reaches a subscriber a loaded machine leaves behind.
        echo "max_queued_messages 100000"
        echo "log_dest file $WORK/broker.log"
        echo "user $(id -un)"
        if [ -n "$user" ]; then
            mosquitto_passwd -b -c "$WORK/broker.passwd" "$user" "$password"
            echo "allow_anonymous false"
            echo "password_file $WORK/broker.passwd"
            BROKER_LOGIN="-u $user -P $password"
        else
            echo "allow_anonymous true"
        fi
    } >"$WORK/broker.conf"
}

# Starts the broker (again, on the same port) and waits until it takes
# logins; a broker that ends instead (its port taken) is named at once, with
# its log.
start_broker() {
    mosquitto -c "$WORK/broker.conf" >>"$WORK/broker.out" 2>&1 &
    BROKER_PID=$!
    wait_until 10 broker_up_or_ended || true
    broker_up || fail "the broker did not start: $(cat "$WORK/broker.out" "$WORK/broker.log" 2>/dev/null)"
}
broker_up_or_ended() { broker_up || ended "$BROKER_PID"; }

# Kills the broker as a crash would.
kill_broker() {
    kill -KILL "$BROKER_PID"
    wait "$BROKER_PID" 2>/dev/null || true
    BROKER_PID=
}

# Subscribes to the program's topics and the discovery messages.
start_sub() {
    # shellcheck disable=SC2086 # the login is its options' words
    mosquitto_sub -h 127.0.0.1 -p "$BROKER_PORT" ${BROKER_LOGIN:-} -v -t 'korvel/#' -t 'homeassistant/#' \
        >>"$WORK/sub.log" 2>&1 &
    SUB_PID=$!
    # Subscribed once the retained status (or anything) can come; a probe
    # message of its own says so.
    wait_until 10 sub_sees_probe || fail "mosquitto_sub did not subscribe"
}
sub_sees_probe() {
    # shellcheck disable=SC2086 # the login is its options' words
    mosquitto_pub -h 127.0.0.1 -p "$BROKER_PORT" ${BROKER_LOGIN:-} -t korvel/probe -m probe 2>/dev/null
    holds "$WORK/sub.log" '^korvel/probe probe$'
}
stop_sub() {
    kill "$SUB_PID" 2>/dev/null || true
    wait "$SUB_PID" 2>/dev/null || true
    SUB_PID=
}

# korvel.conf for the broker: the lines on standard input go into [mqtt].
write_korvel_conf() {
    { echo "[mqtt]"; echo "host = \"127.0.0.1\""; echo "port = $BROKER_PORT"; cat; } >"$WORK/korvel.conf"
}

# Waits until sub.log holds a line matching the pattern (grep -E).
wait_for_message() { wait_for_text "$WORK/sub.log" "$1" "$2"; }

# A shell window, then korvel /G:M on the line of $WORK/line.scn with its
# standard error going to $WORK/stderr, once monitoring shows.
start_monitoring() {
    start_shell 80 25
    run_korvel "KORVEL_COM1=sim:$WORK/line.scn" /G:M "2>$WORK/stderr"
    wait_for 'M O N I T O R I N G' 15 || fail "/G:M did not start monitoring"
    errors_go_to "$WORK/stderr" || fail "standard error is not $WORK/stderr"
}

# The set-up of the scripts of commands over MQTT (mqtt_commands*.sh), to
# the monitoring screen: a line that never rings (its log in
# $WORK/line.log); FORWARDING as the first argument (-1 on, 0 off), with
# today's number in a window of one minute two minutes from now, so that
# the schedule never acts in the test yet a command has a number to dial;
# notification on all day; a broker that logs every subscription with its
# client; mosquitto_sub; and korvel.conf with discovery and the lines on
# standard input.
start_commands_test() {
    local now window day
    printf 'cadence LL 2.0 4.0\n' >"$WORK/line.scn"
    now=$((10#$(date +%H) * 60 + 10#$(date +%M)))
    window=$(((now + 2) % 1440))
    {
        echo "FORWARDING=$1 "
        echo 'FORWARD SCHEDULE/NUMBERS'
        for day in Sun Mon Tue Wed Thu Fri Sat; do echo "$day= $window  $window \"555-0100\""; done
        echo 'NOTIFY=-1 '
        echo 'NOTIFY SCHEDULE/NUMBERS'
        for day in Sun Mon Tue Wed Thu Fri Sat; do echo "$day= 0  1439 \"555-0142\""; done
    } | write_config
    make_broker
    echo "log_type all" >>"$WORK/broker.conf"
    start_broker
    start_sub
    { echo 'home-assistant = true'; cat; } | write_korvel_conf
    start_shell 80 25
    run_korvel "KORVEL_LINE_LOG=$WORK/line.log" "KORVEL_COM1=sim:$WORK/line.scn" /G:M "2>$WORK/stderr"
    wait_for 'M O N I T O R I N G' 15 || fail "/G:M did not start monitoring"
    errors_go_to "$WORK/stderr" || fail "standard error is not $WORK/stderr"
}

# The broker has the client subscribed to korvel/LEAF/set: its record of a
# subscription is the client, the QoS and the topic.
subscribed() { holds "$WORK/broker.log" "^[0-9]+: $1 [0-2] korvel/$2/set\$"; }

# Publishes a command: the PAYLOAD on korvel/TOPIC.
# shellcheck disable=SC2086 # the login is its options' words
publish_command() { mosquitto_pub -h 127.0.0.1 -p "$BROKER_PORT" ${BROKER_LOGIN:-} -t "korvel/$1" -m "$2"; }
