// The simulated line on the simulated platform: the line's clock is the
// platform's virtual time, whose polls run the line's events as they fall due.
#pragma once

#include "line/line_clock.h"

class SimPlatform;

class VirtualLineClock : public LineClock {
public:
    explicit VirtualLineClock(SimPlatform& sim) : sim_(sim) {}
    long long now() override;
    void at(long long t, std::function<void()> event) override;
    long long nextEvent() override;
    Transcript* transcript() override;

private:
    SimPlatform& sim_;
};
