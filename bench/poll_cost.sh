#!/usr/bin/env bash
# What the real program costs while it waits, side by side in one run:
#   idle      korvel /G:M monitoring an idle line (a sim: line tells when its
#             next event is due, so the idle line sleeps between them)
#   words     the same with rings heard in the modem's words alone
#             (ring-source = "words" in its korvel.conf)
#   mqtt      the idle line with MQTT on, connected to a real broker on
#             loopback (Debian's mosquitto, started here; the run is left
#             out when it is not installed)
#   ncid      the idle line with the NCID server on and three clients
#             connected (tests/e2e/ncid_client.py, which reads what comes;
#             the run is left out without python3)
#   ringing   korvel /G:M on a line that rings all through the run
#   menu      korvel at its main menu
#   configure korvel in its configuration menu
# (the lines are sim: lines in real time; each program in its own tmux
# window and directory) beside two yardsticks:
#   loop      bench/baseline/tick_loop.cpp: blocks in poll() on its terminal
#             to each clock tick, then reads the modem-status lines
#   blocked   bench/baseline/blocked.cpp: blocked in poll() with no timeout
# and after the rounds, on its own:
#   intro     korvel /INTRO from its start to its last page, while its
#             windows roll (timed on the fine counter): the wake-ups of each
#             second, their average and the busiest second's, beside the
#             loop's in the same seconds
# The same processes are measured over three rounds of SECONDS each. For
# each round and each process it prints the CPU time as a share of one core
# and in microseconds a second, its ratio to the loop's, and the wake-ups a
# second (voluntary context switches), all from /proc and summed over the
# process's threads (the broker's link has one of its own); then each ratio's
# range over the rounds, and the CPU of the words run and of the blocked
# process side by side.
#   bench/poll_cost.sh [build/korvel] [SECONDS] [ROUNDS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
korvel=$(realpath "${1:-$here/../build/korvel}")
seconds=${2:-60}
rounds=${3:-3}
work=$(mktemp -d)
socket="korvel-bench-$$"
tm() { tmux -L "$socket" -f /dev/null "$@"; }
broker_pid=
ncid_pid=
trap '[ -n "$broker_pid" ] && kill "$broker_pid" 2>/dev/null; [ -n "$ncid_pid" ] && kill "$ncid_pid" 2>/dev/null; tm kill-server 2>/dev/null || true; rm -rf "$work" "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$socket"' EXIT

mkdir -p "$work/bin"
c++ -std=c++20 -O2 -o "$work/bin/tick_loop" "$here/baseline/tick_loop.cpp"
c++ -std=c++20 -O2 -o "$work/bin/blocked" "$here/baseline/blocked.cpp"
printf 'cadence LL 2 4\n' > "$work/idle.scn"
# One call that rings for 100 minutes: the ring indicator is timed burst
# after burst for the whole run.
printf 'cadence LL 2 4\nat +1 call LL 1000\n' > "$work/ringing.scn"
export XDG_STATE_HOME="$work/state"

start() {  # name, command: one window in a directory of its own, the command its only process
  mkdir -p "$work/$1"
  tm new-window -d -t bench -n "$1" -c "$work/$1" "exec env XDG_STATE_HOME=$XDG_STATE_HOME $2"
}
shows() {  # window, text: waits up to 30 s for the text on the window's screen
  for _ in $(seq 300); do
    tm capture-pane -p -t "bench:$1" | grep -q "$2" && return 0
    sleep 0.1
  done
  echo "poll_cost.sh: the $1 window never showed \"$2\"" >&2
  exit 1
}
tm new-session -d -x 80 -y 25 -s bench -n hold -c "$work" "exec sleep 1d"
# A first start of a build shows the introduction and records the build as
# seen, so the measured starts go straight to their menu or to monitoring.
start first "$korvel"
shows first 'P R E S E N T I N G'
sleep 1
tm kill-window -t bench:first
start idle "KORVEL_COM1=sim:$work/idle.scn $korvel /G:M"
mkdir -p "$work/words"
printf '[line]\nring-source = "words"\n' > "$work/words/korvel.conf"
start words "KORVEL_COM1=sim:$work/idle.scn $korvel /G:M"
# The broker, as the end-to-end tests start one: a free loopback port, no
# persistence, anyone let in.
names=(idle words)
if command -v mosquitto >/dev/null && command -v mosquitto_sub >/dev/null; then
  for _ in $(seq 20); do
    broker_port=$((20000 + RANDOM % 40000))
    (exec 3<>"/dev/tcp/127.0.0.1/$broker_port") 2>/dev/null || break
  done
  printf 'listener %s 127.0.0.1\npersistence false\nallow_anonymous true\nlog_dest none\nuser %s\n' \
    "$broker_port" "$(id -un)" > "$work/broker.conf"
  mosquitto -c "$work/broker.conf" > "$work/broker.out" 2>&1 &
  broker_pid=$!
  for _ in $(seq 50); do
    mosquitto_sub -h 127.0.0.1 -p "$broker_port" -t probe -E -W 1 >/dev/null 2>&1 && break
    sleep 0.1
  done
  mkdir -p "$work/mqtt"
  printf '[mqtt]\nhost = "127.0.0.1"\nport = %s\n' "$broker_port" > "$work/mqtt/korvel.conf"
  start mqtt "KORVEL_COM1=sim:$work/idle.scn $korvel /G:M"
  names+=(mqtt)
else
  echo "poll_cost.sh: mosquitto is not installed: no mqtt run" >&2
fi
if command -v python3 >/dev/null; then
  for _ in $(seq 20); do
    ncid_port=$((20000 + RANDOM % 40000))
    (exec 3<>"/dev/tcp/127.0.0.1/$ncid_port") 2>/dev/null || break
  done
  mkdir -p "$work/ncid"
  printf '[ncid]\nlisten = "127.0.0.1:%s"\n' "$ncid_port" > "$work/ncid/korvel.conf"
  start ncid "KORVEL_COM1=sim:$work/idle.scn $korvel /G:M"
  names+=(ncid)
else
  echo "poll_cost.sh: python3 is not installed: no ncid run" >&2
fi
# The idle line with the web page on and no client: its threads sleep in
# poll() and on a condition until a connection or an event comes.
mkdir -p "$work/web"
printf '[web]\nlisten = "127.0.0.1:%s"\n' "$((20000 + RANDOM % 40000))" > "$work/web/korvel.conf"
start web "KORVEL_COM1=sim:$work/idle.scn $korvel /G:M"
names+=(web)
names+=(ringing menu configure loop blocked)
start ringing "KORVEL_COM1=sim:$work/ringing.scn $korvel /G:M"
start menu "$korvel"
start configure "$korvel"
start loop "$work/bin/tick_loop"
start blocked "$work/bin/blocked"
# Each is measured once its screen is up: the main menu (after its opening
# effects), the configuration menu that C opens from it, and monitoring,
# which starts with a modem reset of about 4 s; the first ring comes 1 s
# after the port opens.
shows menu 'Return'
shows configure 'Return'
tm send-keys -t bench:configure c
shows configure 'Configuration Menu'
for n in idle words web ringing; do shows "$n" 'M O N I T O R I N G'; done
[[ " ${names[*]} " == *" mqtt "* ]] && shows mqtt 'M O N I T O R I N G'
# The server listens once monitoring has begun; the clients connect then.
if [[ " ${names[*]} " == *" ncid "* ]]; then
  shows ncid 'M O N I T O R I N G'
  python3 "$here/../tests/e2e/ncid_client.py" "$ncid_port" "$work/ncid/clients.log" --connections 3 &
  ncid_pid=$!
fi

sleep 3

pid() { tm list-panes -t "bench:$1" -F '#{pane_pid}'; }
# Each summed over the process's threads.
cpuNanos() { cat /proc/"$1"/task/*/schedstat | awk '{ sum += $1 } END { print sum }'; }
switches() { cat /proc/"$1"/task/*/status | awk '/^voluntary_ctxt_switches/ { sum += $2 } END { print sum }'; }

declare -A pids cpu0 sw0 cpu1 sw1
for n in "${names[@]}"; do pids[$n]=$(pid "$n"); done
echo "$rounds rounds of $seconds s, on $(nproc) cores:"
results=$work/results
for round in $(seq "$rounds"); do
  for n in "${names[@]}"; do
    cpu0[$n]=$(cpuNanos "${pids[$n]}")
    sw0[$n]=$(switches "${pids[$n]}")
  done
  sleep "$seconds"
  for n in "${names[@]}"; do
    cpu1[$n]=$(cpuNanos "${pids[$n]}")
    sw1[$n]=$(switches "${pids[$n]}")
  done
  base=$((cpu1[loop] - cpu0[loop]))
  echo "round $round:"
  for n in "${names[@]}"; do
    awk -v name="$n" -v cpu="$((cpu1[$n] - cpu0[$n]))" -v base="$base" -v sw="$((sw1[$n] - sw0[$n]))" -v s="$seconds" \
      'BEGIN { printf "  %-9s %7.4f%% of one core  %8.1f us/s  %5.2f x the loop  %6.2f wake-ups/s\n", name, 100 * cpu / 1e9 / s, cpu / 1e3 / s, (base > 0 ? cpu / base : 0), sw / s }'
    awk -v name="$n" -v cpu="$((cpu1[$n] - cpu0[$n]))" -v base="$base" -v sw="$((sw1[$n] - sw0[$n]))" -v s="$seconds" \
      'BEGIN { printf "%s %f %f %f\n", name, (base > 0 ? cpu / base : 0), sw / s, cpu / 1e3 / s }' >> "$results"
  done
done
echo "over the $rounds rounds (ratio to the loop's CPU; wake-ups a second):"
awk '{ n = $1; r = $2; w = $3
       if (!(n in seen)) { seen[n] = 1; order[++count] = n; rmin[n] = rmax[n] = r; wmin[n] = wmax[n] = w }
       if (r < rmin[n]) rmin[n] = r; if (r > rmax[n]) rmax[n] = r
       if (w < wmin[n]) wmin[n] = w; if (w > wmax[n]) wmax[n] = w }
     END { for (i = 1; i <= count; i++) { n = order[i]
             printf "  %-9s %5.2f-%5.2f x the loop  %6.2f-%6.2f wake-ups/s\n", n, rmin[n], rmax[n], wmin[n], wmax[n] } }' "$results"
echo "words beside blocked, CPU in microseconds a second, each round:"
awk '$1 == "words" { w[++nw] = $4 } $1 == "blocked" { b[++nb] = $4 }
     END { for (i = 1; i <= nw; i++)
             printf "  round %d: words %8.2f  blocked %8.2f  %s\n", i, w[i], b[i],
                    (b[i] > 0 ? sprintf("%.2f x blocked", w[i] / b[i]) : "blocked spent nothing measurable") }' "$results"

# ---- intro: the introduction while it animates ------------------------------
# Its own window and directory; a first start has been made, so /INTRO is
# what shows it. Sampled once a second until its last page is up.
intro_until_last_page() {
  start intro "$korvel /INTRO"
  shows intro 'P R E S E N T I N G'
  local intro_pid loop_pid seconds=0 busiest=0 total=0 last now loop0 per
  intro_pid=$(pid intro)
  loop_pid=${pids[loop]}
  last=$(switches "$intro_pid")
  loop0=$(switches "$loop_pid")
  local each=()
  while ! tm capture-pane -p -t bench:intro | grep -q 'Press any key to Continue'; do
    sleep 1
    now=$(switches "$intro_pid")
    per=$((now - last))
    last=$now
    each+=("$per")
    total=$((total + per))
    seconds=$((seconds + 1))
    [ "$per" -gt "$busiest" ] && busiest=$per
    if [ "$seconds" -ge 120 ]; then echo "poll_cost.sh: the introduction never came to its last page" >&2; exit 1; fi
  done
  echo "intro, from its start to its last page ($seconds s), wake-ups in each second:"
  echo "  ${each[*]}"
  awk -v total="$total" -v s="$seconds" -v busiest="$busiest" -v loop="$(($(switches "$loop_pid") - loop0))" \
    'BEGIN { printf "  intro     %6.2f wake-ups/s on average, %d in its busiest second; the loop %6.2f\n", total / s, busiest, loop / s }'
}
intro_until_last_page
