// What monitoring tells the machine's keeper: ready once monitoring begins
// (or once it waits for a missing port), its status as the panels show it,
// signs of life from the loop, and the lines the screen would say where no
// screen shows.
#include <gtest/gtest.h>

#include <algorithm>

#include "config/configfile.h"
#include "config/settings.h"
#include "monitor/actions.h"
#include "platform/keys.h"
#include "shell/errors.h"
#include "shell/startup.h"
#include "tests/support/line_fixture.h"

namespace {

class ServiceStatus : public LineTest {
protected:
    bool statusSeen(const std::string& line) const {
        const auto& s = sim->service().statuses;
        return std::find(s.begin(), s.end(), line) != s.end();
    }
};

TEST_F(ServiceStatus, ReadyWhenMonitoringBeginsThenWhatThePanelsShow) {
    startLine(modemsOn({1}), 9, 0, 40);  // Monday
    setDefaultSettings();
    settings.forwarding = YES;
    settings.forwardSchedule.day[2] = {541, 542, "555-0100"};  // 9:01 to 9:02
    writeConfigFile("TOLVERN.CFG");
    int readyEarly = -1;
    long long aliveLate = -1;
    atSeconds(3, [&] { readyEarly = sim->service().readyCount; });
    atSeconds(170, [&] { aliveLate = sim->service().lastAlive; });
    atSeconds(175, [&] { sim->typeKey(keys::alt('Q'), "Alt+Q"); });
    atSeconds(200, [&] { sim->typeKey('D', "D"); });
    EXPECT_EQ(programMain("/G:M"), 0);

    EXPECT_EQ(readyEarly, 0);  // the modem's reset comes first
    EXPECT_EQ(sim->service().readyCount, 1);
    EXPECT_TRUE(statusSeen("monitoring COM1"));
    EXPECT_TRUE(statusSeen("monitoring COM1; forwarding on to 555-0100"));
    EXPECT_GT(aliveLate, 169000000);
    EXPECT_TRUE(sim->service().screenNotices.empty());
}

TEST_F(ServiceStatus, TheAbortTimeIsSaidWithItsExitCode) {
    startLine(modemsOn({1}), 9, 0, 0);
    setDefaultSettings();
    settings.configAbort = YES;
    for (int d = 1; d <= 7; ++d) settings.abortSchedule.day[d].offTime = 541;  // 9:01
    writeConfigFile("TOLVERN.CFG");
    EXPECT_EQ(programMain("/G:M"), EXIT_ABORT_TIME);
    EXPECT_EQ(sim->service().screenNotices,
              std::vector<std::string>{"korvel: ended at the abort time a 9:01 (exit code 255)"});
}

TEST_F(ServiceStatus, AMissingPortIsSaidAndWaitedForAsMonitoring) {
    startLine(modemsOn({2}), 9);
    atSeconds(30, [&] { sim->typeKey('x', "x"); });  // leaves the banner for the menu
    atSeconds(40, [&] { sim->typeKey('D', "D"); });
    EXPECT_EQ(programMain("/G:M"), 0);
    EXPECT_EQ(sim->service().screenNotices,
              std::vector<std::string>{"korvel: COM 1 not found; looking for it every 2 seconds"});
    EXPECT_EQ(sim->service().readyCount, 1);
    EXPECT_TRUE(statusSeen("COM 1 not found: waiting for it"));
    EXPECT_EQ(sim->service().notesAtEnd.size(), 1u);  // no TOLVERN.CFG
}

// A modem that never answered OK when reset is monitored all the same, and
// said on the screen's last row, at the end and in the status.
TEST_F(ServiceStatus, AModemThatNeverAnsweredIsSaid) {
    LineSetup setup;
    setup.modems[1] = ModemSetup{true, 0};  // silent
    startLine(setup, 9);
    std::string row25;
    atSeconds(10, [&] { row25 = sim->screenRow(25); });
    atSeconds(12, [&] { sim->typeKey(keys::alt('Q'), "Alt+Q"); });
    atSeconds(20, [&] { sim->typeKey('D', "D"); });
    EXPECT_EQ(programMain("/G:M"), 0);
    const std::string said = "The modem on COM1 never answered OK: check it with korvel --ports --probe";
    EXPECT_NE(row25.find(said), std::string::npos) << row25;
    const auto& notes = sim->service().notesAtEnd;
    EXPECT_NE(std::find(notes.begin(), notes.end(), "korvel: " + said), notes.end());
    EXPECT_TRUE(statusSeen("monitoring COM1; the modem never answered OK"));

    TearDown();
    SetUp();
    startLine(modemsOn({1}), 9);
    atSeconds(10, [&] { row25 = sim->screenRow(25); });
    atSeconds(12, [&] { sim->typeKey(keys::alt('Q'), "Alt+Q"); });
    atSeconds(20, [&] { sim->typeKey('D', "D"); });
    EXPECT_EQ(programMain("/G:M"), 0);
    EXPECT_EQ(row25.find("never answered"), std::string::npos) << row25;
}

}  // namespace
