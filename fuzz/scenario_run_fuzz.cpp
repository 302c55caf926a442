// The whole program on the simulated platform, from any scenario: its keys,
// clicks, files, command tail and line. Virtual time is cut at 15 minutes
// and the scenario at 16 KiB, so every input runs in bounded time and
// memory; everything is written inside the scratch directory, whose root the
// simulated disk is. Only a ScenarioError (a file the scenario cannot write)
// may end a run early.
#include <algorithm>

#include "fuzz/fuzz_support.h"
#include "scenario/runner.h"

namespace {
constexpr long long LONGEST_RUN = 15LL * 60 * 1000000;
constexpr size_t LARGEST_SCENARIO = 16 * 1024;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > LARGEST_SCENARIO) return 0;
    Scenario sc;
    try {
        sc = parseScenario(inputText(data, size));
    } catch (const ScenarioError&) {
        return 0;
    }
    sc.until = std::min(sc.until, LONGEST_RUN);
    std::string dir = freshScratchDirectory("run");
    try {
        runScenario(sc, dir, discardedOutput());
    } catch (const ScenarioError&) {
    }
    return 0;
}
