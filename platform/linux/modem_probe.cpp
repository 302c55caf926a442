#include "platform/linux/modem_probe.h"

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <cmath>

#include "base/runtime_error.h"
#include "line/realtime_line.h"
#include "platform/dos.h"
#include "platform/linux/com_mapping.h"
#include "platform/linux/port_reason.h"
#include "platform/linux/serial.h"
#include "platform/settings/korvel_conf.h"

namespace {
// A simulated line answers only when its port is read, so a wait that no
// descriptor can end is kept short.
constexpr double PROBE_POLL_SECONDS = 0.01;
// Enough of a wrong reply to show what the device is, and to find an "OK" in.
constexpr size_t PROBE_REPLY_KEPT = 256;
}  // namespace

ProbeClock realProbeClock() {
    return {[] {
                timespec t;
                clock_gettime(CLOCK_MONOTONIC, &t);
                return t.tv_sec + t.tv_nsec / 1e9;
            },
            [](double seconds) {
                int fd = serialReplyFd();
                double most = fd >= 0 ? seconds : std::min(seconds, PROBE_POLL_SECONDS);
                int ms = static_cast<int>(std::ceil(std::max(most, 0.0) * 1000));
                pollfd p{fd, POLLIN, 0};
                ::poll(&p, fd >= 0 ? 1 : 0, ms);
            }};
}

ProbeOutcome probeModem(ComPort& com, const ProbeClock& clock) {
    ProbeOutcome out;
    com.write("AT\r");
    double deadline = clock.now() + PROBE_SECONDS;
    std::string reply;
    for (;;) {
        reply += com.read();
        if (reply.find("OK") != std::string::npos) {
            out.result = ProbeOutcome::ANSWERED;
            return out;
        }
        // The newest bytes are kept, so that an "OK" split over two reads is still found.
        if (reply.size() > PROBE_REPLY_KEPT) reply.erase(0, reply.size() - PROBE_REPLY_KEPT);
        double left = deadline - clock.now();
        if (left <= 0) break;
        clock.waitAtMost(left);
    }
    out.result = ProbeOutcome::NO_ANSWER;
    out.reply = reply;
    return out;
}

std::unique_ptr<ComPort> openComPortAsProgram(int port, std::string& reason) {
    ComTarget target = comTarget(port);
    std::unique_ptr<ComPort> com;
    if (target.kind == ComTarget::SIM) {
        std::string problem;
        com = openSimLinePort(target.path, port, problem, korvelConf().simLineLog);
        if (!com) {
            if (!problem.empty()) dos::errorWrite(problem + "\n");
            reason = "the simulated line could not be set up";
        }
    } else {
        PortFailure why;
        com = openLinuxComPortWithReason(port, target, why);
        // The reason is told by the caller, not again at the end.
        clearPortFailure(port);
        if (!com) reason = portStatusText(why);
    }
    return com;
}

ProbeOutcome probeComPort(int port, const ProbeClock& clock) {
    ProbeOutcome out;
    std::unique_ptr<ComPort> com = openComPortAsProgram(port, out.reason);
    if (!com) {
        out.result = ProbeOutcome::NOT_OPENED;
        return out;
    }
    try {
        out = probeModem(*com, clock);
    } catch (const RuntimeError& error) {
        out.result = ProbeOutcome::FAILED;
        out.reason = error.number == ERR_DEVICE_IO ? "input/output error" : "error " + std::to_string(error.number);
    }
    com->close();
    return out;
}
