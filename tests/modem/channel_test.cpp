#include "modem/channel.h"

#include <gtest/gtest.h>

#include "clock/clock.h"
#include "config/settings.h"
#include "platform/dos.h"
#include "tests/support/line_fixture.h"
#include "tests/support/scripted_port.h"
#include "tests/support/transcript_text.h"

namespace {

class ChannelTest : public LineTest {
protected:
    void SetUp() override {
        LineTest::SetUp();
        setDefaultSettings();
    }
    // COM1 follows the script.
    std::shared_ptr<PortScript> scripted() {
        auto script = std::make_shared<PortScript>();
        sim->setComFactory([script](int port) -> std::unique_ptr<ComPort> {
            if (port != 1) return nullptr;
            return std::make_unique<ScriptedPort>(script);
        });
        return script;
    }
};

TEST_F(ChannelTest, EveryLineEndsInCarriageReturnAlone) {
    auto script = scripted();
    OpenModemPort(1);
    SendModemLine("ATX4S0=0E0Q1");
    SendModemLine("");
    EXPECT_EQ(script->written, "ATX4S0=0E0Q1\r\r");
}

// 36 timer ticks make the 2 s pauses; the modem answers half a second late.
TEST_F(ChannelTest, ResetSendsZThenTheInitLineTwoSecondsApartAndFlushesAtOnce) {
    struct Case {
        const char* init;
        const char* transcript;
    } cases[] = {
        {"", R"(
            00:00:01.977 TX "ATZ<CR>"
            00:00:01.977 RX "ATZ<CR>"
            00:00:02.477 RX "<CR><LF>OK<CR><LF>"
            00:00:03.954 TX "AT<CR>"
            00:00:03.954 RX "AT<CR>"
            00:00:04.454 RX "<CR><LF>OK<CR><LF>")"},
        {"M0L1", R"(
            00:00:01.977 TX "ATZ<CR>"
            00:00:01.977 RX "ATZ<CR>"
            00:00:02.477 RX "<CR><LF>OK<CR><LF>"
            00:00:03.954 TX "ATM0L1<CR>"
            00:00:03.954 RX "ATM0L1<CR>"
            00:00:04.454 RX "<CR><LF>OK<CR><LF>")"},
        // Written with its AT: sent once, so the modem never reads an A (answer).
        {"AT&F&C1", R"(
            00:00:01.977 TX "ATZ<CR>"
            00:00:01.977 RX "ATZ<CR>"
            00:00:02.477 RX "<CR><LF>OK<CR><LF>"
            00:00:03.954 TX "AT&F&C1<CR>"
            00:00:03.954 RX "AT&F&C1<CR>"
            00:00:04.454 RX "<CR><LF>OK<CR><LF>")"},
    };
    for (const auto& c : cases) {
        LineSetup setup;
        setup.modems[1] = {false, 0.5};  // replies half a second late
        startLine(setup);
        size_t before = transcriptText().size();
        settings.modemInitString = c.init;
        OpenModemPort(1);
        ResetModem();
        // The flush came at once: the echo is gone, the late reply is still to come.
        EXPECT_EQ(ReadModemInput(), "") << c.init;
        EXPECT_EQ(CollectModemReply("OK", 1, true), "\r\nOK\r\n") << c.init;
        CloseModemPort();
        EXPECT_EQ(transcriptText().substr(before), transcriptLines(c.transcript)) << c.init;
    }
}

TEST_F(ChannelTest, ReadingWithNothingWaitingGivesNothingAtOnce) {
    startLine(modemsOn({1}));
    OpenModemPort(1);
    long long before = sim->now();
    EXPECT_EQ(ReadModemInput(), "");
    EXPECT_LE(sim->now() - before, SimPlatform::POLL_MICROS);
}

TEST_F(ChannelTest, ReplySplitOverTwoReadsIsFound) {
    auto script = scripted();
    script->reads = {"\r\nO", "", "", "K\r\n", "more"};
    OpenModemPort(1);
    EXPECT_EQ(CollectModemReply("OK", 4, true), "\r\nOK\r\n");
    EXPECT_EQ(script->readCount, 4);  // it stopped at the marker
}

TEST_F(ChannelTest, FullWaitKeepsCollectingAfterTheMarker) {
    auto script = scripted();
    script->reads = {"AT\r", "\r\nOK\r\n", "", "RING"};
    OpenModemPort(1);
    long long before = sim->now();
    EXPECT_EQ(CollectModemReply("OK", 5, false), "AT\r\r\nOK\r\nRING");
    EXPECT_NEAR((sim->now() - before) / 1e6, 5, 0.06);
}

TEST_F(ChannelTest, ReplyWaitAcrossMidnightEndsAfterItsLimit) {
    SimPlatform::Config config;
    config.start = {2000, 1, 3, 23, 59, 58};
    start(config);
    auto script = scripted();
    OpenModemPort(1);
    long long before = sim->now();
    EXPECT_EQ(CollectModemReply("OK", 4, true), "");
    EXPECT_NEAR((sim->now() - before) / 1e6, 4, 0.06);
}

TEST_F(ChannelTest, ReplyWaitSurvivesAWallClockStep) {
    auto script = scripted();
    OpenModemPort(1);
    sim->at(sim->now() + 1000000, [this] { sim->stepWallClock(-3600LL * 1000000); });
    long long before = sim->now();
    CollectModemReply("OK", 4, true);
    EXPECT_NEAR((sim->now() - before) / 1e6, 4, 0.06);
}

// A modem that sends a kilobyte at every read for the whole wait.
TEST_F(ChannelTest, BabblingModemKeepsTheCollectedTextBounded) {
    const std::string babble(1000, 'x');
    struct Case {
        const char* what;
        std::deque<std::string> reads;
        bool stopEarly;
        bool wantMarker;
    } cases[] = {
        {"no marker", {}, false, false},
        {"the marker early, then babble", {babble, "OK", babble}, false, true},
        {"the marker split at the end of a long babble", std::deque<std::string>(1000, babble), false, true},
        {"split marker found early", {babble + "O", "K" + babble}, true, true},
    };
    for (auto& c : cases) {
        auto script = scripted();
        script->reads = c.reads;
        if (std::string(c.what).find("split at the end") != std::string::npos) {
            script->reads.back() = babble + "O";
            script->reads.push_back("K" + babble);
        }
        script->thenEachRead = babble;
        OpenModemPort(1);
        std::string text = CollectModemReply("OK", 5, c.stopEarly);
        CloseModemPort();
        EXPECT_LE(text.size(), REPLY_TEXT_BYTES) << c.what;
        EXPECT_EQ(text.find("OK") != std::string::npos, c.wantMarker) << c.what;
    }
}

TEST_F(ChannelTest, ReadingKeepsOnlyTheNewestBytesOfAFloodedQueue) {
    auto script = scripted();
    script->reads = {std::string(10000, 'x') + "END"};
    OpenModemPort(1);
    std::string got = ReadModemInput();
    EXPECT_EQ(got.size(), dos::COM_RECEIVE_LIMIT);
    EXPECT_EQ(got.substr(got.size() - 4), "xEND");
}

TEST_F(ChannelTest, RingIndicatorIsBitSixOfTheModemStatus) {
    auto script = scripted();
    OpenModemPort(1);
    const std::pair<int, bool> cases[] = {{0x00, false}, {0x40, true}, {0xb0, false}, {0xff, true}};
    for (auto [status, ring] : cases) {
        script->status = status;
        EXPECT_EQ(RingIndicator(), ring) << status;
    }
    script->status = 0x40;
    CloseModemPort();
    EXPECT_FALSE(RingIndicator());  // a closed channel has no signals
}

TEST_F(ChannelTest, BriefDeviceErrorsAreRetriedAndTheOperationGoesOn) {
    auto script = scripted();
    script->reads = {"OK"};
    script->failingReads = 2;
    script->failingWrites = 2;
    script->failingStatus = 2;
    script->status = dos::MODEM_RI;
    OpenModemPort(1);
    SendModemLine("AT");
    EXPECT_EQ(script->written, "AT\r");
    EXPECT_EQ(ReadModemInput(), "OK");
    EXPECT_TRUE(RingIndicator());
}

TEST_F(ChannelTest, PersistentDeviceErrorBecomesDeviceUnavailableWithinHalfASecond) {
    const std::function<void()> steps[] = {
        [] { SendModemLine("AT"); },
        [] { ReadModemInput(); },
        [] { RingIndicator(); },
        [] { CollectModemReply("OK", 60, false); },
    };
    for (const auto& step : steps) {
        auto script = scripted();
        script->failingReads = script->failingWrites = script->failingStatus = -1;
        OpenModemPort(1);
        long long before = sim->now();
        try {
            step();
            ADD_FAILURE() << "no error raised";
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.number, ERR_DEVICE_UNAVAILABLE);
            EXPECT_EQ(e.port, 1);
        }
        EXPECT_LE(sim->now() - before, 600000);
        CloseModemPort();
    }
}

TEST_F(ChannelTest, OpeningAMissingPortRaisesDeviceUnavailableForThatPort) {
    startLine(modemsOn({1}));
    try {
        OpenModemPort(3);
        FAIL() << "no error raised";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number, ERR_DEVICE_UNAVAILABLE);
        EXPECT_EQ(e.port, 3);
    }
    EXPECT_EQ(modemChannelPort(), 0);
}

TEST_F(ChannelTest, ClosingLowersDtrSoTheModemHangsUp) {
    startLine(modemsOn({1}));
    OpenModemPort(1);
    EXPECT_EQ(modemChannelPort(), 1);
    SendModemLine("ATH1");
    EXPECT_TRUE(ports->modem(1)->offHook());
    CloseModemPort();
    EXPECT_FALSE(ports->modem(1)->offHook());
    EXPECT_EQ(modemChannelPort(), 0);
    }

}  // namespace

namespace {

TEST(ModemInitLine, OneAtBeforeTheCommands) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "AT"},           {"M0L1", "ATM0L1"},   {"AT&F&C1", "AT&F&C1"}, {"at&f", "at&f"},
        {"At", "At"},         {"  AT&F", "AT&F"},   {"&FAT", "AT&FAT"},     {"A", "ATA"},
        {" ", "AT "},
    };
    for (auto [init, line] : cases) EXPECT_EQ(modemInitLine(init), line) << init;
}

TEST(ModemOpenText, PortDigitWithoutABlank) {
    EXPECT_EQ(modemOpenText(1), "COM1:1200,n,8,1,DS,CS,CD");
    EXPECT_EQ(modemOpenText(4), "COM4:1200,n,8,1,DS,CS,CD");
}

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
    setDefaultSettings();
    settings.backgroundColor = 1;
    dos::setCursor(7, 9);
    std::string blinkingText;
    int blinking = -1, steady = -1;
    atSeconds(1.4, [&] {
        blinking = dos::cell(24, 40).attr;
        blinkingText = sim->screenRow(24);
    });
    atSeconds(1.6, [&] { steady = dos::cell(24, 40).attr; });
    keyAt(3);
    PortNotFoundBanner(2);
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
        setDefaultSettings();
        auto script = std::make_shared<PortScript>();
        std::vector<double> looks;
        sim->setComFactory([&](int port) -> std::unique_ptr<ComPort> {
            EXPECT_EQ(port, 2);
            looks.push_back(secondsNow());
            if (secondsNow() < 10) return nullptr;
            return std::make_unique<ScriptedPort>(script);
        });
        atSeconds(c.keyAt, [this] { sim->typeKey(13, "Enter"); });
        EXPECT_EQ(PortNotFoundBanner(2, c.watch), c.back) << c.what;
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
