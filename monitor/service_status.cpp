#include "monitor/service_status.h"

#include "config/settings.h"
#include "monitor/actions.h"
#include "monitor/forwarding.h"
#include "monitor/monitor_state.h"
#include "platform/dos.h"

std::string monitorStatusLine() {
    const MonitorState& m = monitorState;
    std::string line = "monitoring COM" + std::to_string(settings.comPort);
    auto add = [&](const std::string& part) { line += "; " + part; };
    if (m.modemSilent) add("the modem never answered OK");
    if (m.ringStuck) add("the ring indicator stays on");
    if (exchangeForwarding.on) add("forwarding on to " + exchangeForwarding.number);
    if (privateForwarding.state != PrivateState::IDLE) add("Private Forwarding on");
    if (threeWayForwarding.state != ThreeWayState::IDLE) add("three-way call");
    if (notification.pending) add("notify pending");
    if (answerBeepHangup.active) add("answer-beep-hangup on");
    return line;
}

void reportMonitorStatus() { dos::serviceStatus(monitorStatusLine()); }
