// The scenario parser on any text, both as korvel-sim reads a whole run and
// as the real program reads the line alone (KORVEL_COMn=sim:FILE): a bad
// file is a ScenarioError, and an accepted one holds only what the runner
// can schedule without a further check.
#include "fuzz/fuzz_support.h"
#include "line/line_script.h"
#include "line/sim_comports.h"
#include "platform/sim/virtual_line_clock.h"
#include "scenario/scenario.h"

namespace {
constexpr long long LONGEST = SCENARIO_LONGEST_RUN_DAYS * 86400LL * 1000000;

void checkTimes(const std::vector<ScenarioEvent>& events) {
    long long previous = 0;
    for (const auto& ev : events) {
        expect(ev.at >= previous && ev.at <= LONGEST, "events come in order, within the longest run");
        previous = ev.at;
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text = inputText(data, size);
    Scenario sc;
    bool accepted = true;
    try {
        sc = parseScenario(text);
    } catch (const ScenarioError& e) {
        expect(e.line >= 0, "an error names a line of the file");
        accepted = false;
    }
    if (accepted) {
        // Outside the handler: an error from here on, in a file the parser
        // took, is a crash.
        expect(sc.until >= 0 && sc.until <= LONGEST, "the run stops within the longest run");
        checkTimes(sc.events);
        checkTimes(sc.line.events);
        for (const auto& ev : sc.events)
            if (ev.kind == "key") parseKeys(ev.words, ev.line);
        // The line's events are scheduled as the runner schedules them.
        FuzzPlatform platform(freshScratchDirectory("parse"));
        VirtualLineClock clock(platform.sim());
        SimComPorts ports(clock, lineSetup(sc.line));
        scheduleLineEvents(sc.line, clock, ports);
    }
    SimDateTime now{2024, 6, 1, 14, 0, 0};
    try {
        ScriptFile line = readScript(text, &now);
        checkTimes(line.line.events);
    } catch (const ScenarioError& e) {
        expect(e.line >= 0, "an error names a line of the file");
    }
    return 0;
}
