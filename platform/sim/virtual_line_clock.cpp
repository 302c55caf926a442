#include "line/line_clock.h"

#include "platform/sim/sim_platform.h"

long long VirtualLineClock::now() { return sim_.now(); }

void VirtualLineClock::at(long long t, std::function<void()> event) { sim_.at(t, std::move(event)); }

// A port poll costs what every other poll costs, so a loop that only reads
// the port or the ring indicator still moves virtual time on.
void VirtualLineClock::poll() { sim_.advanceBy(SimPlatform::POLL_MICROS); }

Transcript* VirtualLineClock::transcript() { return sim_.transcript(); }
