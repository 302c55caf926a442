#include "platform/sim/virtual_line_clock.h"

#include "platform/sim/sim_platform.h"

long long VirtualLineClock::now() { return sim_.now(); }

void VirtualLineClock::at(long long t, std::function<void()> event) { sim_.at(t, std::move(event)); }

Transcript* VirtualLineClock::transcript() { return sim_.transcript(); }

long long VirtualLineClock::nextEvent() { return sim_.nextEvent(); }
