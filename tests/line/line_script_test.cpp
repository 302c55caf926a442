#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "scenario/runner.h"
#include "scenario/scenario.h"
#include "tests/support/sim_fixture.h"

namespace {

TEST(LineDirectives, ModemsPortsAndLateReplies) {
    Scenario sc = parseScenario(
        "modem COM2 late 4.9\n"
        "modem COM3 silent\n"
        "port COM4\n"
        "busy 555-1234\n");
    EXPECT_TRUE(sc.modemsGiven);
    EXPECT_EQ(sc.modems, (std::map<int, bool>{{2, false}, {3, true}}));
    EXPECT_EQ(sc.modemLateness, (std::map<int, double>{{2, 4.9}}));
    EXPECT_EQ(sc.ports, std::vector<int>{4});
    Scenario plain = parseScenario("");
    EXPECT_FALSE(plain.modemsGiven);
    EXPECT_EQ(plain.modems, (std::map<int, bool>{{1, false}}));
}

TEST(LineDirectives, BadLinesNameTheirLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"modem COM1 loud", "line 1: modem wants COMn [silent | late SECONDS]"},
        {"modem COM1 late", "line 1: modem wants COMn [silent | late SECONDS]"},
        {"modem COM1 late soon", "line 1: bad seconds \"soon\""},
        {"modem COM1 late nan", "line 1: bad seconds \"nan\""},
        {"modem COM5", "line 1: bad port \"COM5\" (want COM1..COM4)"},
        {"cadence A 1 1\nat +1 call A 0", "line 2: ring count wants 1..1000"},
        {"at +1 bursts 1 inf", "line 1: bad seconds \"inf\""},
    };
    for (auto [text, message] : cases) {
        try {
            parseScenario(text);
            ADD_FAILURE() << text;
        } catch (const ScenarioError& e) {
            EXPECT_EQ(std::string(e.what()), message) << text;
        }
    }
}

TEST(LineDirectives, AGivenStartReplacesTheScenariosOwn) {
    SimDateTime now{2024, 6, 1, 14, 0, 0};
    Scenario sc = parseScenario("start 2000-01-03 09:00:00\nat 14:00:10 dialtone off\nat +5 dialtone on\n", &now);
    EXPECT_EQ(sc.start.hour, 14);
    ASSERT_EQ(sc.events.size(), 2u);
    EXPECT_EQ(sc.events[0].at, 10000000);
    EXPECT_EQ(sc.events[1].at, 15000000);
}

}  // namespace
