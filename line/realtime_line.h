// The simulated modem and telephone line in real time, for COMn set to
// "sim:SCENARIO" in the environment of the real program.
#pragma once

#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "base/comport.h"
#include "line/line_clock.h"

// Real time counted from the clock's creation. Nothing runs by itself:
// whatever is due runs when a port is polled or written to.
class RealTimeLineClock : public LineClock {
public:
    // monotonicMicros: the clock to follow (the system's monotonic clock
    // unless a test gives its own).
    explicit RealTimeLineClock(std::function<long long()> monotonicMicros = {});
    long long now() override;
    void at(long long t, std::function<void()> event) override;
    void catchUp() override;
    long long nextEvent() override { return events_.empty() ? -1 : events_.begin()->first; }
    Transcript* transcript() override { return transcript_.get(); }
    // The line's events are added to the file as transcript lines, stamped
    // with the time of day from `millisOfDay` (by default the wall clock's
    // time at which each event was due), each on the disk as soon as it is written.
    void logTo(const std::string& path, std::function<long long()> millisOfDay = {});

private:
    std::function<long long()> source_;
    long long origin_;
    std::multimap<long long, std::function<void()>> events_;
    bool running_ = false;
    long long runningAt_ = 0;  // an event's own time while it runs
    std::ofstream log_;
    std::unique_ptr<Transcript> transcript_;
};

// COMn on the line of the scenario file: its modem, a port with nothing on
// it, or nullptr when the scenario puts nothing there or cannot be read
// (then `problem` is the message that says why, for the caller to write).
// All ports naming one file share its line, whose times count from the
// first opening. With eventLog naming a file, the line's events are added
// to it as they happen.
std::unique_ptr<ComPort> openSimLinePort(const std::string& file, int port, std::string& problem,
                                         const std::string& eventLog = "");

// Why the scenario file cannot be the line of COMn, as the message the
// program writes on its error output; empty when it can. The program asks
// before its screen starts, so that the message is not lost behind it.
std::string simLineProblem(const std::string& file, int port);
