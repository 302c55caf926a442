// An action whose window holds on a day without a number dials nothing (the
// exchange would refuse the code, or the modem dial only tones or a
// message), and its panel says why.
#include <gtest/gtest.h>

#include <sstream>

#include "config/configfile.h"
#include "config/settings.h"
#include "platform/keys.h"
#include "shell/startup.h"
#include "tests/support/line_fixture.h"

namespace {

class NoNumber : public LineTest {};

TEST_F(NoNumber, ScheduledForwardingWithoutANumberDialsNothingAndThePanelSaysSo) {
    startLine(modemsOn({1}), 9, 0, 40);  // Monday
    setDefaultSettings();
    settings.forwarding = YES;
    settings.forwardSchedule.day[2] = {541, 542, ""};  // 9:01 to 9:02, no number
    writeConfigFile("TOLVERN.CFG");
    std::string during;
    atSeconds(120, [&] { during = sim->screenText(); });
    atSeconds(200, [&] { sim->typeKey(keys::alt('Q'), "Alt+Q"); });
    atSeconds(230, [&] { sim->typeKey('D', "D"); });
    EXPECT_EQ(programMain("/G:M"), 0);
    EXPECT_NE(during.find("No number set"), std::string::npos) << during;
    EXPECT_NE(transcriptText().find("TX \"ATDT73#"), std::string::npos);  // Alt+Q's cancel, as always
    EXPECT_EQ(transcriptText().find("TX \"ATDT72#"), std::string::npos);
}

// A wake-up left armed by the day before (its window was longer than a
// minute) calls no one on a day without a number.
TEST_F(NoNumber, AWakeUpArmedTheDayBeforeCallsNoOne) {
    startLine(modemsOn({1}), 23, 0, 0);  // Monday
    setDefaultSettings();
    settings.wakeUp = YES;
    settings.wakeUpSchedule.day[2] = {1381, 1385, "555-0199"};  // Monday 23:01 to 23:05
    settings.wakeUpSchedule.day[3] = {1, 2, ""};                // Tuesday 0:01 to 0:02, no number
    writeConfigFile("TOLVERN.CFG");
    std::string tuesdayScreen;
    atSeconds(3600 + 150, [&] { tuesdayScreen = sim->screenText(); });
    atSeconds(3600 + 200, [&] { sim->typeKey(keys::alt('Q'), "Alt+Q"); });
    atSeconds(3600 + 230, [&] { sim->typeKey('D', "D"); });
    EXPECT_EQ(programMain("/G:M"), 0);
    // Monday's window calls at each pass (until Alt+W); Tuesday's calls none.
    std::istringstream lines(transcriptText());
    int monday = 0, tuesdayCalls = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.find("TX \"ATE1Q0S8=2D") == std::string::npos) continue;
        (line.rfind("23:", 0) == 0 ? monday : tuesdayCalls)++;
    }
    EXPECT_GT(monday, 0);
    EXPECT_EQ(tuesdayCalls, 0);
    EXPECT_NE(tuesdayScreen.find("No number set"), std::string::npos) << tuesdayScreen;
}

}  // namespace
