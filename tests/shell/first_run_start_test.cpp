// The first run's introduction never holds up monitoring begun by /G:M, and
// a first run that cannot be remembered is not taken as one.
#include <gtest/gtest.h>

#include "platform/keys.h"
#include "shell/startup.h"
#include "tests/support/line_fixture.h"

namespace {

class FirstRunStart : public LineTest {};

TEST_F(FirstRunStart, DirectMonitoringSkipsTheShowAndLeavesTheFirstRunForLater) {
    startLine(modemsOn({1}), 9);
    sim->setArchiveBit(true);
    std::string seen;
    atSeconds(8, [&] { seen = sim->screenText(); });
    atSeconds(10, [&] { sim->typeKey(keys::alt('Q'), "Alt+Q"); });
    atSeconds(15, [&] { sim->typeKey('D', "D"); });
    EXPECT_EQ(programMain("/G:M"), 0);
    EXPECT_NE(seen.find("M O N I T O R I N G"), std::string::npos) << seen;
    EXPECT_EQ(sim->programArchiveBit(), 1);  // the next start at the menu shows the introduction
    EXPECT_EQ(sim->service().readyCount, 1);
}

TEST_F(FirstRunStart, SlashIntroUnderDirectMonitoringGoesOnByItself) {
    startLine(modemsOn({1}), 9);
    std::string seen;
    atSeconds(55, [&] { seen = sim->screenText(); });
    atSeconds(60, [&] { sim->typeKey(keys::alt('Q'), "Alt+Q"); });
    atSeconds(65, [&] { sim->typeKey('D', "D"); });
    EXPECT_EQ(programMain("/INTRO /G:M"), 0);
    EXPECT_NE(seen.find("M O N I T O R I N G"), std::string::npos) << seen;
}

TEST_F(FirstRunStart, ARecordThatCannotBeKeptIsNoFirstRun) {
    startLine(modemsOn({1}), 9);
    sim->setArchiveBit(true, false);
    EXPECT_FALSE(firstRunTest());
    EXPECT_FALSE(firstRunTest());
    EXPECT_EQ(sim->service().notesAtEnd, std::vector<std::string>{"the first-run record cannot be written"});

    sim->setArchiveBit(true);
    EXPECT_TRUE(firstRunTest());
    EXPECT_FALSE(firstRunTest());
}

}  // namespace
