// The README's demo line, run in virtual time: every call of the demo is
// heard, classified as its cadence and logged, and Alt+Q then D end it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "sim/runner.h"
#include "tests/support/sim_fixture.h"

namespace {

TEST(DemoLine, EveryCallIsClassifiedAndLogged) {
    Scenario demo = loadScenario(KORVEL_SOURCE_DIR "/docs/demo-line.scn");
    std::vector<std::string> want;
    for (const auto& ev : demo.events) {
        if (ev.kind != "call") continue;
        // A ring of these cadences is one burst (LL) or two (SS, SL).
        int bursts = std::stoi(ev.words[1]) * (ev.words[0] == "LL" ? 1 : 2);
        want.push_back("Incoming Call " + ev.words[0] + " " + std::to_string(bursts) + " rings");
    }
    ASSERT_GE(want.size(), 9u);

    std::string dir = scratchDirectory("demo-line");
    std::ostringstream transcript;
    EXPECT_EQ(runScenario(demo, dir, transcript), 0) << transcript.str();

    std::ifstream log(dir + "/DEMO.LOG");
    std::vector<std::string> got;
    for (std::string line; std::getline(log, line);) got.push_back(line.substr(0, line.find(" on ")));
    EXPECT_EQ(got, want);
}

}  // namespace
