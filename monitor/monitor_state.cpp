#include "monitor/monitor_state.h"

#include "clock/clock.h"

void forcePeriodicPass() { monitorState.nextPeriodic = ElapsedClock() - 1; }
