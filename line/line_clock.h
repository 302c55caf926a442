// The clock a simulated telephone line runs on. The scenario runner drives
// it in virtual time; the real program drives it in real time, where due
// events run lazily whenever the program touches a port.
#pragma once

#include <functional>
#include <string>

#include "line/transcript.h"

class SimPlatform;

class LineClock {
public:
    virtual ~LineClock() = default;
    virtual long long now() = 0;  // microseconds on the line's clock
    // An event at time t (microseconds on the same clock).
    virtual void at(long long t, std::function<void()> event) = 0;
    // One poll of a port: time passes, and every event that is due runs.
    virtual void poll() = 0;
    // Every event that is due runs, without letting time pass (before a write).
    virtual void catchUp() {}
    // Where the line's transcript lines go; nullptr when none is kept.
    virtual Transcript* transcript() = 0;

    void note(const std::string& kind, const std::string& details = "") {
        if (Transcript* t = transcript()) t->line(kind, details);
    }
};

// The scenario runner's clock: the simulated platform's virtual time.
class VirtualLineClock : public LineClock {
public:
    explicit VirtualLineClock(SimPlatform& sim) : sim_(sim) {}
    long long now() override;
    void at(long long t, std::function<void()> event) override;
    void poll() override;
    Transcript* transcript() override;

private:
    SimPlatform& sim_;
};
