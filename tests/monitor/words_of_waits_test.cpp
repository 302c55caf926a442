// What the program's own waits read from the modem (a reply they wait for,
// a flush) reaches the reader of its words, when they are wanted: caller ID
// and rings that come in those windows are not lost.
#include <gtest/gtest.h>

#include <functional>

#include "config/configfile.h"
#include "config/settings.h"
#include "modem/channel.h"
#include "modem/dialling.h"
#include "monitor/line_words.h"
#include "platform/keys.h"
#include "shell/startup.h"
#include "tests/support/line_fixture.h"
#include "tests/support/scripted_port.h"

namespace {

class WordsOfWaits : public LineTest {
protected:
    // COM1 follows the script; the machine wants the modem's words when
    // caller ID is on.
    std::shared_ptr<PortScript> scripted(bool callerIdOn) {
        machine.line.callerId = callerIdOn;
        startLine(modemsOn({}), 9);
        setDefaultSettings();
        auto script = std::make_shared<PortScript>();
        sim->setComFactory([script](int port) -> std::unique_ptr<ComPort> {
            if (port != 1) return nullptr;
            return std::make_unique<ScriptedPort>(script);
        });
        OpenModemPort(1);
        return script;
    }
};

TEST_F(WordsOfWaits, EveryWaitHandsOnWhatItRead) {
    // The reply waited for, then a ring and caller ID in the same read, the
    // last line ending only in the read after the wait.
    const std::deque<std::string> reads = {"\r\nOK\r\nRING\r\nNMBR = 5551234\r\nNAME = SMI", "TH JOHN\r\n"};
    const struct {
        const char* what;
        std::function<void()> wait;
    } cases[] = {
        {"the flush", [] { FlushModemInput(wordsOfWaits()); }},
        {"a reply's wait that stops at its word", [] { CollectModemReply("OK", 4, true, wordsOfWaits()); }},
        {"notify's wait for BUSY", [] { CollectModemReply("BUSY", 1, true, wordsOfWaits()); }},
        {"the reset", [] { ResetModem(wordsOfWaits()); }},
        {"the dial-tone check", [] { DialToneCheck(wordsOfWaits()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (bool wanted : {true, false}) {
            auto script = scripted(wanted);
            script->reads = reads;
            c.wait();
            hearWords();  // the monitoring pass after it
            const LineWords& w = lineWords;
            EXPECT_EQ(w.caller.number, wanted ? "5551234" : "");
            EXPECT_EQ(w.caller.name, wanted ? "SMITH JOHN" : "");
            EXPECT_EQ(w.rings.size(), wanted ? 1u : 0u);
            TearDown();
            SetUp();
        }
    }
}

// A call heard by the modem's words whose first RING came in the same read
// as the OK to the caller-ID command is counted whole.
TEST_F(WordsOfWaits, ARingDuringTheResetIsTheCallsFirst) {
    LineSetup setup = modemsOn({1});
    setup.modems[1].noRingIndicator = true;
    machine.line.ringSource = dos::RingSource::WORDS;
    machine.line.callerId = true;
    startLine(setup, 9);
    setDefaultSettings();
    settings.logAllCalls = YES;
    writeConfigFile("TOLVERN.CFG");
    // The reset sends AT at 4.86 s and the caller-ID command at 5.35 s,
    // and reads what came meanwhile.
    atSeconds(5.0, [this] { ports->line().ring({2.0, 4.0}, 3); });
    atSeconds(60, [&] { sim->typeKey(keys::alt('Q'), "Alt+Q"); });
    atSeconds(65, [&] { sim->typeKey('D', "D"); });
    EXPECT_EQ(programMain("/G:M"), 0);
    EXPECT_NE(readFile("TOLVERN.LOG").find(" 3 rings on 01-03-2000 at 09:00"), std::string::npos)
        << readFile("TOLVERN.LOG");
}

}  // namespace
