// A simulated platform with simulated modems and a telephone line on its
// COM ports, in virtual time.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "line/sim_comports.h"
#include "platform/sim/virtual_line_clock.h"
#include "tests/support/sim_fixture.h"

class LineTest : public SimTest {
protected:
    void TearDown() override;
    // Starts the platform at that time of day (2000-01-03) with these ports.
    void startLine(const LineSetup& setup, int hour = 0, int minute = 0, int second = 0, bool mouse = false);
    // Runs fn when the virtual clock reaches `seconds` after the start.
    void atSeconds(double seconds, std::function<void()> fn);
    void keyAt(double seconds);  // a key typed then (Enter)
    double secondsNow() const;   // virtual seconds since the start

    dos::MachineSettings machine;  // the machine's settings of the next startLine
    std::unique_ptr<VirtualLineClock> clock;
    std::unique_ptr<SimComPorts> ports;
};

// A LineSetup with a plain modem on each port named.
LineSetup modemsOn(std::vector<int> modemPorts, std::vector<int> barePorts = {});
