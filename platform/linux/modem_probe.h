// Whether a modem answers on a COM port: "AT" sent, "OK" awaited for a
// short while. The port is opened the way the program opens it (its locks
// taken, DTR raised) and always released again (DTR lowered, locks gone).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "base/comport.h"

// A modem answers within a fraction of a second; more means none is there.
constexpr double PROBE_SECONDS = 2.0;

struct ProbeOutcome {
    enum Result {
        NOT_PROBED,
        ANSWERED,    // "OK" came back
        NO_ANSWER,   // none within PROBE_SECONDS
        NOT_OPENED,  // the port could not be had
        FAILED,      // the device failed while it was probed
    } result = NOT_PROBED;
    std::string reply;   // NO_ANSWER: what came instead (its last 256 bytes), possibly nothing
    std::string reason;  // NOT_OPENED, FAILED: why, in a few words
};

struct ProbeClock {
    std::function<double()> now;             // seconds on the monotonic clock
    std::function<void(double)> waitAtMost;  // returns when a reply may have come, or after that many seconds
};

// The monotonic clock; a wait ends as soon as the port has more to read.
ProbeClock realProbeClock();

// Sends "AT" to an open port and reads until "OK" comes or the time is up.
// The port stays open; a device error is raised as the program's error.
ProbeOutcome probeModem(ComPort& com, const ProbeClock& clock);

// Opens COMn as the program would (a device with its locks taken and DTR
// raised, or the simulated line of KORVEL_COMn=sim:FILE); nullptr, and why
// in a few words in `reason`, when it cannot be had.
std::unique_ptr<ComPort> openComPortAsProgram(int port, std::string& reason);

// Opens COMn as the program would (a device, or the simulated line of
// KORVEL_COMn=sim:FILE), probes it and closes it again, whatever happens.
ProbeOutcome probeComPort(int port, const ProbeClock& clock);
