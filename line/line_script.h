// The simulated telephone line of a scenario: what is on each COM port, and
// the line's scripted events (call, bursts, dialtone).
#pragma once

#include "line/line_clock.h"
#include "line/sim_comports.h"
#include "scenario/scenario.h"

LineSetup lineSetup(const Scenario& scenario);
// For a scenario that COMn names in the environment: a scenario with no
// `modem` directive has its modem on that port rather than on COM1.
LineSetup lineSetupForPort(const Scenario& scenario, int port);
// Schedules the line events on the clock; event times count from the clock's 0.
void scheduleLineEvents(const Scenario& scenario, LineClock& clock, SimComPorts& ports);
