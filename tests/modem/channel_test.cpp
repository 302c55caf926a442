/*
 * Drives the modem channel's free functions and checks the bytes sent, the text collected, the
 * errors raised and the simulated time spent. Two kinds of line stand behind port 1: a scripted
 * port, whose reads, failures and status bits a test sets by hand, and simulated modems begun with
 * startLine. A test prepares the line, opens the port, makes its calls and then looks at the
 * script, the transcript or the clock. The functions share one open channel, so loops that open it
 * close it again before their next case. The last tests need no line at all.
 */
#include "modem/channel.h"

#include <gtest/gtest.h>

#include <functional>

#include "base/runtime_error.h"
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
        // ResetWithWordsWanted expects a bare AT as the init line without setting modemInitString,
        // so it leans on these defaults.
        setDefaultSettings();
    }
    // COM1 follows the script.
    std::shared_ptr<PortScript> scripted() {
        // The test and the port factory share the script, so a test can change its status after
        // opening and read what was written after closing.
        auto script = std::make_shared<PortScript>();
        sim->setComFactory([script](int port) -> std::unique_ptr<ComPort> {
            // Any port but 1 is missing on this line.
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
    // The empty line still sends its own carriage return, hence two at the end, and no line feed
    // follows either one.
    EXPECT_EQ(script->written, "ATX4S0=0E0Q1\r\r");
}

// 36 timer ticks make the 2 s pauses; the modem answers half a second late.
TEST_F(ChannelTest, ResetSendsZThenTheInitLineTwoSecondsApartAndFlushesAtOnce) {
    // 36 ticks at about 18.2 a second are 1.977 s, so the commands go out at 1.977 and 3.954. Each
    // echo comes back at once and each OK 0.5 s later: 1.977 + 0.5 = 2.477.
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
        // Taken after startLine, so whatever the transcript holds by now stays out of the
        // comparison below.
        size_t before = transcriptText().size();
        settings.modemInitString = c.init;
        OpenModemPort(1);
        ResetModem();
        // The flush came at once: the echo is gone, the late reply is still to come.
        EXPECT_EQ(ReadModemInput(), "") << c.init;
        // The limit of 1 s leaves room for the reply that is 0.5 s late. Only the reply to the
        // init line is found here, because the one to ATZ came before the flush.
        EXPECT_EQ(CollectModemReply("OK", 1, true), "\r\nOK\r\n") << c.init;
        CloseModemPort();
        EXPECT_EQ(transcriptText().substr(before), transcriptLines(c.transcript)) << c.init;
    }
}

// With the modem's words wanted, the reset renews what a modem forgets at
// ATZ: the caller-ID command only with caller ID on, the cadence-report
// command only when one is set.
TEST_F(ChannelTest, ResetWithWordsWantedSendsTheCallerIdAndCadenceReportCommands) {
    // A report command without its AT gains one (S41=1 goes out as ATS41=1), and one that has it
    // is sent as it stands. The caller-ID command goes first. In the last case a report command is
    // set, but neither caller ID nor ringing by words asks for it, so it is not sent.
    struct Case {
        bool callerId;
        dos::RingSource source;
        const char* report;
        const char* after;  // the lines after the init line
    } cases[] = {
        {true, dos::RingSource::INDICATOR, "", "AT+VCID=1<CR>"},
        {true, dos::RingSource::INDICATOR, "S41=1", "AT+VCID=1<CR>ATS41=1<CR>"},
        {false, dos::RingSource::WORDS, "AT-SDR=7", "AT-SDR=7<CR>"},
        {false, dos::RingSource::INDICATOR, "ATS41=1", ""},  // nothing wanted: the reset of old
    };
    for (const auto& c : cases) {
        // Clears what the previous case set, so that each row stands on its own.
        machine = {};
        machine.line.callerId = c.callerId;
        machine.line.ringSource = c.source;
        machine.line.cadenceReportCommand = c.report;
        startLine(LineSetup{});
        // Comes after startLine, so that the port opened next is the scripted one.
        auto script = scripted();
        OpenModemPort(1);
        ResetModem();
        std::string sent = script->written;
        // The replacement holds no carriage return itself, so each pass removes one and the loop
        // ends.
        for (size_t at; (at = sent.find('\r')) != std::string::npos;) sent.replace(at, 1, "<CR>");
        EXPECT_EQ(sent, std::string("ATZ<CR>AT<CR>") + c.after) << c.report;
        CloseModemPort();
    }
}

TEST_F(ChannelTest, QuietCommandsTurnResultWordsOnOnlyWhenWordsAreWanted) {
    // With words wanted, Q1 becomes Q0V1 where it stands and what follows is kept: ATE0Q1H turns
    // into ATE0Q0V1H. A command without Q1, such as ATH;, is the same both ways.
    struct Case {
        const char* command;
        const char* quiet;  // every default
        const char* words;  // caller ID on
    } cases[] = {
        {"ATX4S0=0E0Q1", "ATX4S0=0E0Q1", "ATX4S0=0E0Q0V1"},
        {"ATE0Q1H", "ATE0Q1H", "ATE0Q0V1H"},
        {"ATE0Q1", "ATE0Q1", "ATE0Q0V1"},
        {"ATH;", "ATH;", "ATH;"},
    };
    for (bool wanted : {false, true}) {
        machine = {};
        machine.line.callerId = wanted;
        startLine(LineSetup{});
        for (const auto& c : cases) EXPECT_EQ(quietCommand(c.command), wanted ? c.words : c.quiet) << c.command;
    }
}

TEST_F(ChannelTest, WordsAreReadAsTheyComeWithoutWaitingForALineToEnd) {
    auto script = scripted();
    // The cuts fall inside the word RING and inside the number, so both must be joined across
    // reads: RI + NG A, and 555 + 1234.
    script->reads = {"\r\nRI", "NG A\r\nNMBR = 555", "1234\r\n"};
    OpenModemPort(1);
    // One reader serves all three calls, since it carries the unfinished text from one to the
    // next. New events are added behind those already in the list, so the counts below go 0, 1, 2.
    ModemWordReader reader;
    std::vector<ModemEvent> events;
    long long before = sim->now();
    ReadModemWords(reader, events);
    EXPECT_TRUE(events.empty());  // RI... has not ended yet
    EXPECT_LE(sim->now() - before, SimPlatform::POLL_MICROS);
    ReadModemWords(reader, events);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, ModemEvent::RING);
    EXPECT_EQ(events[0].report, 'A');
    ReadModemWords(reader, events);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].kind, ModemEvent::CALLER);
    EXPECT_EQ(events[1].text, "5551234");
}

TEST_F(ChannelTest, ReadingWithNothingWaitingGivesNothingAtOnce) {
    startLine(modemsOn({1}));
    OpenModemPort(1);
    long long before = sim->now();
    EXPECT_EQ(ReadModemInput(), "");
    // An empty queue may cost one poll interval at most, not a wait for input.
    EXPECT_LE(sim->now() - before, SimPlatform::POLL_MICROS);
}

TEST_F(ChannelTest, ReplySplitOverTwoReadsIsFound) {
    auto script = scripted();
    // Empty reads do not end the wait, and the marker is looked for in the joined text. The K
    // arrives with the fourth read, so "more" is left unread.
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
    // sim->now() counts microseconds. The slack of 0.06 s is a little over one timer tick of about
    // 0.055 s.
    EXPECT_NEAR((sim->now() - before) / 1e6, 5, 0.06);
}

TEST_F(ChannelTest, ReplyWaitAcrossMidnightEndsAfterItsLimit) {
    SimPlatform::Config config;
    // Two seconds before midnight, so a limit of 4 s ends at 00:00:02, after the time of day has
    // fallen back to zero.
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
    // One second into the wait the wall clock goes back an hour. A limit measured by it would run
    // about an hour too long.
    sim->at(sim->now() + 1000000, [this] { sim->stepWallClock(-3600LL * 1000000); });
    long long before = sim->now();
    CollectModemReply("OK", 4, true);
    EXPECT_NEAR((sim->now() - before) / 1e6, 4, 0.06);
}

// A modem that sends a kilobyte at every read for the whole wait.
TEST_F(ChannelTest, BabblingModemKeepsTheCollectedTextBounded) {
    const std::string babble(1000, 'x');
    // The text must stay within REPLY_TEXT_BYTES and yet keep a marker that was seen, even when
    // babble follows it to the end of the wait. In the split cases O ends one read and K begins
    // the next, so trimming between reads must not lose the O.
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
        // The long case gets its split marker here: the last of its 1000 reads gains an O, and one
        // more read starts with K.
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
    // 10003 bytes are waiting, more than the receive limit. The oldest are dropped, so END
    // survives with an x before it.
    script->reads = {std::string(10000, 'x') + "END"};
    OpenModemPort(1);
    std::string got = ReadModemInput();
    EXPECT_EQ(got.size(), dos::COM_RECEIVE_LIMIT);
    EXPECT_EQ(got.substr(got.size() - 4), "xEND");
}

TEST_F(ChannelTest, RingIndicatorIsBitSixOfTheModemStatus) {
    auto script = scripted();
    OpenModemPort(1);
    // 0xb0 has bits 7, 5 and 4 set but not bit 6, so other signals alone must not count as a ring.
    const std::pair<int, bool> cases[] = {{0x00, false}, {0x40, true}, {0xb0, false}, {0xff, true}};
    for (auto [status, ring] : cases) {
        script->status = status;
        EXPECT_EQ(RingIndicator(), ring) << status;
    }
    // The ring bit stays set, so the false below can come only from the channel being closed.
    script->status = 0x40;
    CloseModemPort();
    EXPECT_FALSE(RingIndicator());  // a closed channel has no signals
}

TEST_F(ChannelTest, BriefDeviceErrorsAreRetriedAndTheOperationGoesOn) {
    auto script = scripted();
    script->reads = {"OK"};
    // Two failures of each kind must be got over within a single call, and the retried write must
    // put AT out just once.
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
    // The last step asks for 60 s, so it is the error that must end the wait, not the limit.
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
            // ADD_FAILURE does not return, so the port is still closed and the remaining steps
            // run.
            ADD_FAILURE() << "no error raised";
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.number, ERR_DEVICE_UNAVAILABLE);
            EXPECT_EQ(e.port, 1);
        }
        // Half a second in microseconds, with a tenth of a second to spare.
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
    // A failed open leaves no channel behind; 0 means that none is open.
    EXPECT_EQ(modemChannelPort(), 0);
}

TEST_F(ChannelTest, ClosingLowersDtrSoTheModemHangsUp) {
    startLine(modemsOn({1}));
    OpenModemPort(1);
    EXPECT_EQ(modemChannelPort(), 1);
    // Takes the line off hook first, so the hang-up seen later is the work of the close alone.
    SendModemLine("ATH1");
    EXPECT_TRUE(ports->modem(1)->offHook());
    CloseModemPort();
    EXPECT_FALSE(ports->modem(1)->offHook());
    EXPECT_EQ(modemChannelPort(), 0);
}

}  // namespace

namespace {

TEST(ModemInitLine, OneAtBeforeTheCommands) {
    // An AT in front counts in upper, lower or mixed case and keeps its spelling, and blanks
    // before it are dropped. An AT further on does not count, nor does a lone A, so &FAT and A
    // each get one. Without an AT a blank stays: " " gives "AT ".
    const std::pair<const char*, const char*> cases[] = {
        {"", "AT"},         {"M0L1", "ATM0L1"}, {"AT&F&C1", "AT&F&C1"}, {"at&f", "at&f"}, {"At", "At"},
        {"  AT&F", "AT&F"}, {"&FAT", "AT&FAT"}, {"A", "ATA"},           {" ", "AT "},
    };
    for (auto [init, line] : cases) EXPECT_EQ(modemInitLine(init), line) << init;
}

TEST(ModemOpenText, PortDigitWithoutABlank) {
    // A blank before the digit would give "COM 1:", which is not the device's name.
    EXPECT_EQ(modemOpenText(1), "COM1:1200,n,8,1,DS,CS,CD");
    EXPECT_EQ(modemOpenText(4), "COM4:1200,n,8,1,DS,CS,CD");
}

// An operation that holds the channel ends with its lost port as the value;
// any other error is no loss of the port and goes on up as it was.
TEST(RunHoldingChannel, ALostPortIsTheValueAndEveryOtherErrorGoesOnUp) {
    // An error raised without a port gives port 0, the same as a normal end, so only the lost flag
    // tells the two apart.
    struct Case {
        const char* what;
        std::function<void()> operation;
        bool lost;
        int port;
    } cases[] = {
        {"ends normally", [] {}, false, 0},
        {"its port is missing", [] { raisePortError(ERR_DEVICE_UNAVAILABLE, 3); }, true, 3},
        {"a port not known", [] { raiseError(ERR_DEVICE_UNAVAILABLE); }, true, 0},
    };
    for (const auto& c : cases) {
        LostPort got = runHoldingChannel(c.operation);
        EXPECT_EQ(got.lost, c.lost) << c.what;
        EXPECT_EQ(got.port, c.port) << c.what;
    }
    try {
        runHoldingChannel([] { raiseError(ERR_DISK_FULL); });
        ADD_FAILURE() << "a full disk was taken for a lost port";
    } catch (const RuntimeError& error) {
        EXPECT_EQ(error.number, ERR_DISK_FULL);
    }
}

}  // namespace
