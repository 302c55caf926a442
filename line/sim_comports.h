// The COM ports of a simulated machine: simulated modems on one simulated
// telephone line, ports with nothing attached, and ports that do not exist.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/comport.h"
#include "line/line_clock.h"
#include "line/sim_line.h"
#include "line/sim_modem.h"

struct LineSetup {
    std::map<int, ModemSetup> modems;  // COM port -> its modem
    std::vector<int> ports;            // ports that exist with nothing on them
    std::vector<std::string> busyNumbers;
};

class SimComPorts {
public:
    SimComPorts(LineClock& clock, const LineSetup& setup);
    ~SimComPorts();

    // The port, or nullptr when COMn does not exist. The ports returned must
    // be closed or dropped before this object goes.
    std::unique_ptr<ComPort> open(int port);

    SimLine& line() { return line_; }
    SimModem* modem(int port);  // nullptr when none is on that port

private:
    LineClock& clock_;
    SimLine line_;
    std::map<int, std::unique_ptr<SimModem>> modems_;
    std::vector<int> ports_;
};
