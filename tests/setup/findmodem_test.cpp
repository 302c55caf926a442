#include "setup/findmodem.h"

#include <gtest/gtest.h>

#include "config/settings.h"
#include "modem/channel.h"
#include "platform/dos.h"
#include "tests/support/line_fixture.h"
#include "tests/support/scripted_port.h"
#include "tests/support/transcript_text.h"
#include "ui/port_not_found.h"

namespace {

// One port's probe: 0.2 s and 5 s, each rounded up to whole timer ticks.
constexpr double PROBE = 5.273;

class FindModemTest : public LineTest {
protected:
    void prepare(const LineSetup& setup, int comPortBefore = 1) {
        startLine(setup, 0, 0, 0, true);
        setDefaultSettings();
        settings.comPort = comPortBefore;
        dos::cell(5, 17) = {'?', 0x1e};
        dos::setCursorVisible(true);
        dos::mouseReset();
        dos::mouseShow();
    }
    // A key typed at each of these times; row 24 is noted just before each.
    void keysAt(std::vector<double> times) {
        for (double t : times)
            atSeconds(t, [this] {
                bannersSeen.push_back(sim->screenRow(24));
                sim->typeKey(13, "Enter");
            });
    }
    void expectSetting(int port) {
        EXPECT_EQ(settings.comPort, port);
        EXPECT_EQ(dos::cell(5, 17).ch, '0' + port);
        EXPECT_EQ(dos::cell(5, 17).attr, 0x1e);  // the attribute that was there
        EXPECT_FALSE(dos::cursorVisible());
        EXPECT_FALSE(sim->mouseVisible());  // the mouse driver was reset
        EXPECT_EQ(dos::comPort(), 0);       // the port that answered is not kept open
    }
    std::vector<std::string> bannersSeen;
};

TEST_F(FindModemTest, ModemOnComTwoAnsweringLateIsFoundAndComThreeIsNeverOpened) {
    LineSetup setup;
    setup.ports = {1};
    setup.modems[2] = {false, 4.9};
    setup.modems[3] = {};
    prepare(setup);
    FindModem();
    expectSetting(2);
    EXPECT_EQ(transcriptText(), transcriptLines(R"(
        00:00:00.220 TX "AT<CR>"
        00:00:05.493 TX "AT<CR>"
        00:00:05.493 RX "AT<CR>"
        00:00:10.393 RX "<CR><LF>OK<CR><LF>")"));
    EXPECT_NEAR(secondsNow(), 2 * PROBE, 0.01);
    EXPECT_TRUE(bannersSeen.empty());
}

TEST_F(FindModemTest, ModemOnComOneTakesAboutFiveSeconds) {
    prepare(modemsOn({1, 2}), 4);
    FindModem();
    expectSetting(1);
    EXPECT_NEAR(secondsNow(), PROBE, 0.01);
}

TEST_F(FindModemTest, NoModemAtAllLeavesTheSettingAsItWas) {
    prepare(modemsOn({}, {1, 2, 3, 4}), 3);
    FindModem();
    expectSetting(3);
    EXPECT_NEAR(secondsNow(), 4 * PROBE, 0.01);
}

TEST_F(FindModemTest, SilentModemIsSkippedLikeAnEmptyPort) {
    LineSetup setup;
    setup.modems[1] = {true, 0};
    setup.modems[2] = {};
    prepare(setup);
    FindModem();
    expectSetting(2);
}

// Each missing port shows its banner and waits for a key; then the search
// goes on with the next port.
TEST_F(FindModemTest, MissingPortsShowTheirBannersAndTheSearchGoesOn) {
    struct Case {
        const char* what;
        LineSetup setup;
        std::vector<double> keys;
        std::vector<std::string> banners;
        int found;
    } cases[] = {
        {"COM1 and COM2 missing, the modem on COM3",
         modemsOn({3}),
         {2, 5},
         {portNotFoundLine(1), portNotFoundLine(2)},
         3},
        {"two ports and no modem: banners for COM3 and COM4",
         modemsOn({}, {1, 2}),
         {12, 15},
         {portNotFoundLine(3), portNotFoundLine(4)},
         4},
    };
    for (auto& c : cases) {
        bannersSeen.clear();
        prepare(c.setup, 4);
        keysAt(c.keys);
        FindModem();
        expectSetting(c.found);
        EXPECT_EQ(bannersSeen, c.banners) << c.what;
        EXPECT_EQ(sim->keysWaiting(), 0) << c.what;
    }
}

TEST_F(FindModemTest, BannerBlinksFirstThenStaysSteady) {
    prepare(modemsOn({2}));
    int blinking = -1, steady = -1;
    atSeconds(1.0, [&] { blinking = dos::cell(24, 1).attr; });
    atSeconds(2.0, [&] { steady = dos::cell(24, 1).attr; });
    keysAt({3});
    FindModem();
    int background = (settings.backgroundColor & 7) << 4;
    EXPECT_EQ(blinking, 0x80 | background | 15);
    EXPECT_EQ(steady, background | 15);
    expectSetting(2);
}

TEST_F(FindModemTest, ReplyWithoutOkAndAFailingDeviceAreNotTheModem) {
    prepare(modemsOn({3}));
    // COM1 echoes and answers ERROR; COM2 fails with I/O errors for good.
    auto errorReply = std::make_shared<PortScript>();
    errorReply->reads = {"AT\r\r\nERROR\r\n"};
    auto failing = std::make_shared<PortScript>();
    failing->failingReads = -1;
    sim->setComFactory([&](int port) -> std::unique_ptr<ComPort> {
        if (port == 1) return std::make_unique<ScriptedPort>(errorReply);
        if (port == 2) return std::make_unique<ScriptedPort>(failing);
        return ports->open(port);
    });
    keysAt({6});
    FindModem();
    expectSetting(3);
    EXPECT_EQ(errorReply->written, "AT\r");
    EXPECT_TRUE(errorReply->closed);
    EXPECT_TRUE(failing->closed);
    EXPECT_EQ(bannersSeen, std::vector<std::string>{portNotFoundLine(2)});
}

}  // namespace
