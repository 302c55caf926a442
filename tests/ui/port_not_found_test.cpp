#include "ui/port_not_found.h"

#include <gtest/gtest.h>

#include "platform/dos.h"
#include "tests/support/line_fixture.h"
#include "tests/support/scripted_port.h"

namespace {

TEST(PortNotFoundLine, CentredBetweenRunsOfStars) {
    const std::string text = " not found - [KEY] (Hint:Run Configuration #1) ";
    for (int port = 1; port <= 4; ++port) {
        std::string line = portNotFoundLine(port);
        EXPECT_EQ(line, std::string(13, '*') + " COM " + std::to_string(port) + text + std::string(14, '*')) << port;
        EXPECT_EQ(line.size(), 80u);
    }
}

class BannerTest : public LineTest {};

TEST_F(BannerTest, BlinksForOneAndAHalfSecondsThenStaysUntilAKey) {
    startLine(modemsOn({}));
    dos::setCursor(7, 9);
    std::string blinkingText;
    int blinking = -1, steady = -1;
    atSeconds(1.4, [&] {
        blinking = dos::cell(24, 40).attr;
        blinkingText = sim->screenRow(24);
    });
    atSeconds(1.6, [&] { steady = dos::cell(24, 40).attr; });
    keyAt(3);
    PortNotFoundBanner(2, 1);
    EXPECT_EQ(blinkingText, portNotFoundLine(2));
    EXPECT_EQ(blinking, 0x80 | 0x10 | 15);
    EXPECT_EQ(steady, 0x10 | 15);
    EXPECT_EQ(sim->screenRow(24), portNotFoundLine(2));
    EXPECT_EQ(dos::cursorRow(), 7);
    EXPECT_EQ(dos::cursorCol(), 9);
    EXPECT_NEAR(secondsNow(), 3, 0.01);  // it waited for the key
    EXPECT_EQ(sim->keysWaiting(), 0);    // and took it
}

}  // namespace

// Watched, the banner looks for the port every two seconds of its key wait;
// a look that finds it opens and closes it at once, and ends the wait. A key
// still ends the wait first; unwatched, the port is never looked for.
TEST_F(BannerTest, AWatchedPortIsLookedForEveryTwoSecondsUntilItIsBackOrAKeyComes) {
    struct Case {
        const char* what;
        bool watch;
        double keyAt;
        bool back;      // what the banner gives
        size_t looks;   // how often the port was opened
        double endsAt;  // within a tick
    } cases[] = {
        {"back at 10 s, at the fifth look", true, 60, true, 5, 11.6},
        {"a key at 6 s, before the port is back", true, 6, false, 2, 6},
        {"not watched: only the key", false, 20, false, 0, 20},
    };
    for (const auto& c : cases) {
        startLine(modemsOn({}));
        auto script = std::make_shared<PortScript>();
        std::vector<double> looks;
        sim->setComFactory([&](int port) -> std::unique_ptr<ComPort> {
            EXPECT_EQ(port, 2);
            looks.push_back(secondsNow());
            if (secondsNow() < 10) return nullptr;
            return std::make_unique<ScriptedPort>(script);
        });
        atSeconds(c.keyAt, [this] { sim->typeKey(13, "Enter"); });
        EXPECT_EQ(PortNotFoundBanner(2, 7, c.watch), c.back) << c.what;
        EXPECT_NEAR(secondsNow(), c.endsAt, 0.06) << c.what;
        ASSERT_EQ(looks.size(), c.looks) << c.what;
        // The wait begins once the banner has blinked for 1.5 s; the looks
        // are two seconds apart, rounded up to the clock's tick.
        for (size_t i = 0; i < looks.size(); ++i)
            EXPECT_NEAR(looks[i] - (i == 0 ? 1.5 : looks[i - 1]), 2.03, 0.03) << c.what << ", look " << i + 1;
        EXPECT_EQ(script->closed, c.back) << c.what;  // the look that found it let it go again
        EXPECT_EQ(dos::comPort(), 0) << c.what;
        EXPECT_EQ(sim->keysWaiting(), 0) << c.what;
    }
}
