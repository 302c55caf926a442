// Call screening while the call rings: the line is taken for a blocked
// caller the moment the decision is made, before the second ring with
// caller ID between the rings and at the first ring with caller ID before
// it, however the call is heard and caller ID comes; and only when nothing
// more can change the decision.
#include "monitor/call_screening.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "config/configfile.h"
#include "config/settings.h"
#include "line/exchange.h"
#include "platform/keys.h"
#include "shell/startup.h"
#include "tests/support/line_fixture.h"

namespace {

// A simulated machine that keeps what it was told of screening.
class ScreeningMachine : public SimPlatform {
public:
    using SimPlatform::SimPlatform;
    void reportScreening(const dos::ScreeningReport& screening) override {
        told.push_back(screening);
        SimPlatform::reportScreening(screening);
    }
    std::vector<dos::ScreeningReport> told;
};

struct Screened {
    const char* what;
    SimCaller caller;
    bool callerFirst = false;  // the exchange sends caller ID before the first ring
    dos::RingSource source = dos::RingSource::INDICATOR;
    const char* callerIdCommand = "AT+VCID=1";  // 1 formatted, 2 the packet in hex
    const char* allowList = "";
    dos::ScreeningAction action = dos::ScreeningAction::HANG_UP;
    // When the line must be taken: seconds after the start, the call ringing
    // from 10 s (12 s when caller ID comes first) in bursts of 2 s with
    // pauses of 4 s; caller ID comes 2 s before the first ring, or half a
    // second into the first pause.
    double from, before;
    bool withCaller = true;
};

class CallScreeningTest : public LineTest {
protected:
    std::unique_ptr<SimPlatform> makePlatform(const SimPlatform::Config& config) override {
        return std::make_unique<ScreeningMachine>(config);
    }
    ScreeningMachine& machineTold() { return static_cast<ScreeningMachine&>(*sim); }

    void monitorOneCall(const Screened& c) {
        LineSetup setup = modemsOn({1});
        setup.modems[1].noRingIndicator = c.source == dos::RingSource::WORDS;
        machine.line.ringSource = c.source;
        machine.line.callerId = true;
        machine.line.callerIdCommand = c.callerIdCommand;
        machine.screening.mode = dos::ScreeningMode::BLOCK_LISTED;
        machine.screening.action = c.action;
        startLine(setup, 9);
        transcriptFrom = transcriptText().size();
        writeFile("blocked.txt", "5550100 telemarketer\nprivate\nno-caller-id\n");
        writeFile("allowed.txt", c.allowList);
        setDefaultSettings();
        settings.logAllCalls = YES;
        writeConfigFile("TOLVERN.CFG");
        atSeconds(10, [this, c] {
            if (c.withCaller)
                ports->line().ring({2.0, 4.0}, 3, c.caller, c.callerFirst);
            else
                ports->line().ring({2.0, 4.0}, 3);
        });
        atSeconds(60, [&] { sim->typeKey(keys::alt('Q'), "Alt+Q"); });
        atSeconds(65, [&] { sim->typeKey('D', "D"); });
        EXPECT_EQ(programMain("/G:M"), 0);
    }

    // The seconds after the start of each transcript line of that kind, in
    // the run of the last call.
    std::vector<double> timesOf(const std::string& kind) const {
        std::vector<double> times;
        std::istringstream in(transcriptText().substr(transcriptFrom));
        std::string line;
        while (std::getline(in, line)) {
            int h, m;
            double s;
            char rest[64] = "";
            if (std::sscanf(line.c_str(), "%d:%d:%lf %63[^\n]", &h, &m, &s, rest) == 4 &&
                std::string(rest).rfind(kind, 0) == 0)
                times.push_back((h - 9) * 3600 + m * 60 + s);
        }
        return times;
    }
    size_t transcriptFrom = 0;
};

SimCaller from(const char* number, const char* name = "") {
    SimCaller c;
    c.number = number;
    c.name = name;
    return c;
}

TEST_F(CallScreeningTest, TheLineIsTakenTheMomentTheDecisionIsMade) {
    SimCaller withheld;
    withheld.withheld = SimCaller::PRIVATE;
    const Screened cases[] = {
        {"formatted, between the first two rings", from("5550100", "WARRANTY"), false, dos::RingSource::INDICATOR,
         "AT+VCID=1", "", dos::ScreeningAction::HANG_UP, 12.5, 16.0},
        {"the packet in hex, between the first two rings", from("5550100", "WARRANTY"), false,
         dos::RingSource::INDICATOR, "AT+VCID=2", "", dos::ScreeningAction::HANG_UP, 12.5, 16.0},
        // No name on the lists could change it: the number decides alone.
        {"a number alone", from("5550100"), false, dos::RingSource::INDICATOR, "AT+VCID=1", "",
         dos::ScreeningAction::HANG_UP, 12.5, 16.0},
        {"withheld, and the list names why", withheld, false, dos::RingSource::INDICATOR, "AT+VCID=1", "",
         dos::ScreeningAction::HANG_UP, 12.5, 16.0},
        // A name that may follow could let the caller through: it may come
        // until the next ring begins.
        {"a number alone, a name on the allow list", from("5550100"), false, dos::RingSource::INDICATOR, "AT+VCID=1",
         "\"SMITH\" the Smiths\n", dos::ScreeningAction::HANG_UP, 16.0, 16.2},
        {"caller ID before the first ring", from("5550100", "WARRANTY"), true, dos::RingSource::INDICATOR, "AT+VCID=1",
         "", dos::ScreeningAction::HANG_UP, 12.0, 12.2},
        {"heard by the modem's words", from("5550100", "WARRANTY"), false, dos::RingSource::WORDS, "AT+VCID=1", "",
         dos::ScreeningAction::HANG_UP, 12.5, 16.0},
        {"heard by the modem's words, caller ID before the first ring", from("5550100", "WARRANTY"), true,
         dos::RingSource::WORDS, "AT+VCID=1", "", dos::ScreeningAction::HANG_UP, 12.0, 12.2},
        {"answered with the answer tone", from("5550100", "WARRANTY"), false, dos::RingSource::INDICATOR, "AT+VCID=1",
         "", dos::ScreeningAction::ANSWER_TONE, 12.5, 16.0},
        // No caller ID at all is known only when the next ring begins.
        {"no caller ID", SimCaller{}, false, dos::RingSource::INDICATOR, "AT+VCID=1", "", dos::ScreeningAction::HANG_UP,
         16.0, 16.2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        monitorOneCall(c);
        std::vector<double> offHook = timesOf("HOOK off");
        ASSERT_EQ(offHook.size(), 1u);
        EXPECT_GE(offHook[0], c.from);
        EXPECT_LT(offHook[0], c.before);
        // Taking the line ends the ringing: the telephone rings no more.
        for (double ring : timesOf("RI on")) EXPECT_LE(ring, offHook[0]);
        std::vector<double> onHook = timesOf("HOOK on");
        ASSERT_EQ(onHook.size(), 1u);
        bool tone = c.action == dos::ScreeningAction::ANSWER_TONE;
        EXPECT_EQ(timesOf("ANSWER").size(), tone ? 1u : 0u);
        EXPECT_NEAR(onHook[0] - offHook[0], tone ? 4.0 : 1.0, 0.1);
        ASSERT_EQ(machineTold().told.size(), 1u);
        EXPECT_EQ(machineTold().told[0].verdict, "blocked");
        EXPECT_NE(readFile("TOLVERN.LOG").find(" blocked"), std::string::npos);
    }
}

// A caller on neither list is told of once, as "none", and rings on.
TEST_F(CallScreeningTest, ACallerOnNeitherListRingsOn) {
    monitorOneCall({"unlisted", from("5551234", "SMITH JOHN"), false, dos::RingSource::INDICATOR, "AT+VCID=1", "",
                    dos::ScreeningAction::HANG_UP, 0, 0});
    EXPECT_TRUE(timesOf("HOOK off").empty());
    EXPECT_EQ(timesOf("RI on").size(), 3u);
    ASSERT_EQ(machineTold().told.size(), 1u);
    EXPECT_EQ(machineTold().told[0].verdict, "none");
}

}  // namespace
