#!/usr/bin/env bash
# What the two binaries are made of, and includes that would step past the
# layers' include rules.
#   tests/layers/binaries.sh build/korvel build/korvel-sim SOURCE_DIR
set -uo pipefail
korvel=$1 sim=$2 src=$3
status=0
fail() {
  echo "FAIL: $*"
  status=1
}

libraries=$(ldd "$sim")
if grep -E 'ncurses|tinfo|serialport|mosquitto|sqlite' <<<"$libraries"; then
  fail "korvel-sim loads the terminal, serial-port, message-broker or database library"
fi

# Symbols of the scenario runner (scenario/) and the simulated backend (platform/sim/).
if nm -C "$korvel" | grep -E ' (runScenario|parseScenario|loadScenario|runWeek|surveyChoice|SimPlatform::|VirtualLineClock::)'; then
  fail "korvel holds code of the scenario runner or the simulated backend"
fi
if nm -C "$sim" | grep -E ' (LinuxPlatform::|Terminal::|openLinuxComPort)'; then fail "korvel-sim holds code of the real backend"; fi
# Each outlet's simulated form writes the transcript; its real one is the real backend's.
if nm -C "$sim" | grep -E ' (MqttLink::|CallCommand::|HistoryOutlet::|HistoryDatabase::|NcidServer::|NcidOutlet::)'; then
  fail "korvel-sim holds the real form of an outlet"
fi
if nm -C "$korvel" | grep -E ' (MqttTranscript::|CallCommandTranscript::|HistoryTranscript::)'; then
  fail "korvel holds the simulated form of an outlet"
fi

# A path that climbs out of a folder would find a header beside the layer rules.
if grep -rnE '#include "\.\./' "$src"/{shell,setup,config,monitor,screening,modem,ui,clock,text,platform,line,base,scenario,tools,tests}; then
  fail "an include climbs out of its folder; name headers from the project root"
fi
[ "$status" = 0 ] && echo "korvel and korvel-sim link only their own layers"
exit "$status"
