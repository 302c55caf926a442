#include "monitor/service_status.h"

#include "config/settings.h"
#include "monitor/forwarding.h"
#include "monitor/monitor.h"
#include "platform/dos.h"

std::string monitorStatusLine() {
    const MonitorState& m = monitorState;
    std::string line = "monitoring COM" + std::to_string(settings.comPort);
    auto add = [&](const std::string& part) { line += "; " + part; };
    if (m.modemSilent) add("the modem never answered OK");
    if (exchangeForwarding.on) add("forwarding on to " + exchangeForwarding.number);
    if (m.pvtState > 0) add("Private Forwarding on");
    if (m.threeWayState > 0) add("three-way call");
    if (m.notifyPending) add("notify pending");
    if (m.abhActive) add("answer-beep-hangup on");
    return line;
}

void reportMonitorStatus() { dos::serviceStatus(monitorStatusLine()); }
