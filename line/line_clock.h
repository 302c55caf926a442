// The clock a simulated telephone line runs on. Under korvel-sim it is the
// simulated platform's virtual time; on the real platform it is real time,
// where due events run lazily whenever the program touches a port.
#pragma once

#include <functional>
#include <string>

#include "line/transcript.h"

class LineClock {
public:
    virtual ~LineClock() = default;
    virtual long long now() = 0;  // microseconds on the line's clock
    // An event at time t (microseconds on the same clock).
    virtual void at(long long t, std::function<void()> event) = 0;
    // Every event that is due runs. A port calls it before each read, write
    // and status query; the time between polls passes in the platform.
    virtual void catchUp() {}
    // The time of the next event scheduled (nothing else changes the line),
    // or -1 when there is none.
    virtual long long nextEvent() = 0;
    // Where the line's transcript lines go; nullptr when none is kept.
    virtual Transcript* transcript() = 0;

    void note(const std::string& kind, const std::string& details = "") {
        if (Transcript* t = transcript()) t->line(kind, details);
    }
};
