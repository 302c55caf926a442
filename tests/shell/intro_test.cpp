#include "shell/intro.h"

#include "config/settings.h"
#include "tests/support/screen_helpers.h"
#include "tests/support/sim_fixture.h"
#include "ui/screen.h"

namespace {

class IntroTest : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        setDefaultSettings();
        resetWindows();
        setTextColours(settings.foregroundColor, settings.backgroundColor);
        clearScreen();
    }
};

TEST_F(IntroTest, TheShowEndsWithItsWindowsClosedAfterAKey) {
    std::string logo, waiting;
    sim->at(26500000, [&] { logo = sim->screenText(); });
    sim->at(40000000, [&] {
        waiting = sim->screenText();
        sim->typeKey('x', "x");
    });
    showIntroduction();
    EXPECT_GT(sim->now(), 40000000);

    EXPECT_NE(logo.find("│┬─┐ ┬ ┌┐┌ ┌─┐ ┬ ┬ ┌─┐ ┬─┐ ┬─┐ ┌─┐ ┌┐┌│"), std::string::npos) << logo;
    EXPECT_NE(logo.find("│┴└─ ┴ ┘└┘ └─┘ └┴┘ ┴ ┴ ┴└─ ┴─┘ └─┘ ┘└┘│"), std::string::npos) << logo;
    for (const char* text : {"R I N G   W A R D E N", "│This introduction is only", "is run.│",
                             "presented the first time Ringwarden", "To run again later type `KORVEL /INTRO",
                             "Press any key to Continue"})
        EXPECT_NE(waiting.find(text), std::string::npos) << text << "\n" << waiting;

    EXPECT_EQ(windowLevel(), 0);
    EXPECT_EQ(screenCells(1, 1, 3), "┌──");
    EXPECT_EQ(attrAt(24, 80), colourAttr(15, 7));  // the frame's bright edges
    for (int r = 2; r <= 23; ++r) EXPECT_EQ(screenCells(r, 2, 78), std::string(78, ' ')) << r;
}

TEST_F(IntroTest, AKeyPressedAfterTheAlarmsEndsTheWaitAtOnce) {
    sim->at(31000000, [&] { sim->typeKey('x', "x"); });
    showIntroduction();
    EXPECT_LT(sim->now(), 40000000);
    EXPECT_EQ(sim->keysWaiting(), 0);
}

}  // namespace
