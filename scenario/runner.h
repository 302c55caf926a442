// Runs the real program on the simulated platform from a scenario.
#pragma once

#include <functional>
#include <ostream>
#include <string>

#include "platform/sim/sim_platform.h"
#include "scenario/scenario.h"

// Runs the scenario with dir as the program's current directory (created if
// missing) and writes the transcript. A directory that cannot be made, or a
// scenario file that cannot be written into it, is a ScenarioError. Returns the program's exit code, or -1
// when the run was stopped at its `until` time. `prepare`, when given, sees
// the simulated platform before the program starts (to watch its screen).
int runScenario(const Scenario& scenario, const std::string& dir, std::ostream& transcript,
                const std::function<void(SimPlatform&)>& prepare = {});
