// The line check (korvel --listen): what the modem on the port says and
// does while the line is rung, for a user who does not know what the modem
// can do. It resets the modem, switches its result words on, tries the
// commands of caller ID and of the cadence reports, then listens until a
// call has ended or the time is up, and says which settings suit the modem.
// The port and the clock are given as functions, so the check runs alike
// on a serial device, on a simulated line and in a test.
#pragma once

#include <functional>
#include <string>
#include <vector>

// The most seconds a check listens, and its default.
constexpr int LINE_CHECK_LONGEST = 3600;
constexpr int LINE_CHECK_DEFAULT = 120;

struct LineCheckPort {
    std::function<void(const std::string&)> write;
    std::function<std::string()> read;  // what has arrived, without waiting
    // 1 while RI is on, 0 while off, -1 when the device cannot report it.
    std::function<int()> ringIndicator;
    std::function<double()> now;             // seconds on the monotonic clock
    std::function<void(double)> waitAtMost;  // returns when bytes may have come, or after that many seconds
};

// The commands tried, in order; the first the modem answers OK is the one
// to use. A command set in the settings file is tried alone.
struct LineCheckCommands {
    std::vector<std::string> callerId;
    std::vector<std::string> cadenceReport;
};
// The common ones: AT+VCID=1, AT#CID=1, AT%CCID=1, AT*ID1; ATS41=1, AT-SDR=7, AT+VDR=1,0.
LineCheckCommands commonLineCheckCommands();

struct LineCheckOutcome {
    bool modemAnswered = false;
    bool callHeard = false;
    int ringWords = 0;           // RING words, whatever the form
    int ringEdges = 0;           // RI changes
    bool ringReportable = true;  // the device can report RI
    bool callerHeard = false;
    bool cadenceReported = false;  // RING A.., RING 1.., DRON or DROF came
    long badPackets = 0;
    std::string callerIdCommand;  // the one answered OK, "" for none
    std::string cadenceReportCommand;
    std::vector<std::string> verdict;   // the lines of the verdict
    std::vector<std::string> settings;  // the korvel.conf lines to use
};

// Runs the check on an open port for up to `seconds`; every line it prints
// goes to `print` (without its end). A call has ended once no ring has come
// for `ringingEndsAfter` seconds, as monitoring takes it (the machine's
// setting). The port is left open.
LineCheckOutcome runLineCheck(LineCheckPort& port, const LineCheckCommands& commands, int seconds, int ringingEndsAfter,
                              const std::function<void(const std::string&)>& print);
// 0 when a call was heard, 1 when none.
int lineCheckExitCode(const LineCheckOutcome& outcome);
