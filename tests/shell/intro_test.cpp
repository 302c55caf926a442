#include "shell/intro.h"

#include <fstream>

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
    for (const char* text :
         {"R I N G   W A R D E N", "│This introduction is only", "is run.│", "presented the first time Ringwarden",
          "To run again later type `KORVEL /INTRO", "Press any key to Continue"})
        EXPECT_NE(waiting.find(text), std::string::npos) << text << "\n" << waiting;

    EXPECT_EQ(windowLevel(), 0);
    EXPECT_EQ(screenCells(1, 1, 3), "┌──");
    EXPECT_EQ(attrAt(24, 80), colourAttr(15, 7));  // the frame's bright edges
    for (int r = 2; r <= 23; ++r) EXPECT_EQ(screenCells(r, 2, 78), std::string(78, ' ')) << r;
}

// The credits name the same holder as the licence, so the two cannot drift apart.
TEST_F(IntroTest, TheCreditsNameTheLicenceHolder) {
    std::ifstream licence(std::string(KORVEL_SOURCE_DIR) + "/LICENSE");
    std::string line, copyright;
    while (std::getline(licence, line))
        if (line.rfind("Copyright ", 0) == 0) copyright = line;
    ASSERT_FALSE(copyright.empty()) << "no Copyright line in LICENSE";

    std::string shown;
    for (long at = 500000; at < 40000000; at += 500000) sim->at(at, [&] { shown += sim->screenText(); });
    sim->at(40000000, [&] { sim->typeKey('x', "x"); });
    showIntroduction();
    EXPECT_NE(shown.find(copyright), std::string::npos) << copyright;
    EXPECT_NE(shown.find("MIT licence"), std::string::npos);
}

TEST_F(IntroTest, AKeyPressedAfterTheAlarmsEndsTheWaitAtOnce) {
    sim->at(31000000, [&] { sim->typeKey('x', "x"); });
    showIntroduction();
    EXPECT_LT(sim->now(), 40000000);
    EXPECT_EQ(sim->keysWaiting(), 0);
}

// A key on any page ends the show at once and is taken; the windows close.
TEST_F(IntroTest, AKeyOnAnyPageEndsTheShowAtOnce) {
    for (long keyAt : {500000L, 2500000L, 9000000L, 16000000L, 18000000L, 27000000L}) {
        resetWindows();
        sim->at(sim->now() + keyAt, [&] { sim->typeKey('x', "x"); });
        long started = sim->now();
        showIntroduction();
        EXPECT_LT(sim->now() - started, keyAt + 1000000) << "key at " << keyAt;
        EXPECT_EQ(windowLevel(), 0) << "key at " << keyAt;
        EXPECT_EQ(sim->keysWaiting(), 0) << "key at " << keyAt;
    }
}

// Under /G:M nobody need be there: the last page goes on by itself.
TEST_F(IntroTest, ItsLastPageCanGoOnByItself) {
    std::string last;
    sim->at(39000000, [&] { last = sim->screenText(); });
    showIntroduction(IntroEnding::BY_ITSELF);
    EXPECT_NE(last.find("Press any key to Continue"), std::string::npos) << last;
    EXPECT_GT(sim->now(), 39000000);
    EXPECT_LT(sim->now(), 50000000);
    EXPECT_EQ(windowLevel(), 0);
}

}  // namespace
