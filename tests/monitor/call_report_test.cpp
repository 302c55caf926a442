// What the machine is told of each call beyond its log line, for the call
// history: the port, the bursts as they were timed, and what was done with
// it; and caller ID that no call came with.
#include <gtest/gtest.h>

#include "config/configfile.h"
#include "config/settings.h"
#include "platform/keys.h"
#include "shell/startup.h"
#include "tests/support/line_fixture.h"

namespace {

// The simulated machine, keeping every report of the call service.
class RecordingSim : public SimPlatform {
public:
    using SimPlatform::SimPlatform;
    void reportCall(const dos::CallReport& call) override {
        calls.push_back(call);
        SimPlatform::reportCall(call);
    }
    void reportCaller(const dos::CallerReport& caller) override { callers.push_back(caller); }
    std::vector<dos::CallReport> calls;
    std::vector<dos::CallerReport> callers;
};

class CallReports : public LineTest {
protected:
    std::unique_ptr<SimPlatform> makePlatform(const SimPlatform::Config& config) override {
        return std::make_unique<RecordingSim>(config);
    }
    RecordingSim& recorded() { return static_cast<RecordingSim&>(*sim); }
    // Monday 9:00; the cadences of the tests' calls learned.
    void startMonday(int port = 1) {
        startLine(modemsOn({port}), 9);
        setDefaultSettings();
        settings.comPort = port;
        const float ll[] = {2, 4, 2, 4}, ss[] = {0.4f, 0.2f, 0.4f, 2};
        for (int i = 0; i < 4; ++i) {
            settings.cadenceTable.row[1][i] = ll[i];
            settings.cadenceTable.row[2][i] = ss[i];
        }
    }
    void monitorUntil(double seconds) {
        writeConfigFile("TOLVERN.CFG");
        atSeconds(seconds, [&] { sim->typeKey(keys::alt('Q'), "Alt+Q"); });
        atSeconds(seconds + 5, [&] { sim->typeKey('D', "D"); });
        EXPECT_EQ(programMain("/G:M"), 0);
    }
};

TEST_F(CallReports, ThePortTheBurstsAndWhatWasDone) {
    startMonday(2);
    settings.logAllCalls = YES;
    settings.notify = YES;
    settings.notifySchedule.day[2] = {540, 600, "555-0142"};
    settings.machineRings = 4;
    atSeconds(20, [this] { ports->line().ring({2.0, 4.0}, 4); });  // the machine's count: notify
    atSeconds(60, [this] { ports->line().ring({2.0, 4.0}, 2); });
    monitorUntil(150);
    const std::vector<dos::CallReport>& calls = recorded().calls;
    ASSERT_EQ(calls.size(), 2u);
    for (const dos::CallReport& call : calls) {
        EXPECT_EQ(call.port, 2);
        EXPECT_FALSE(call.heardByWords);
        // Timed by the ring indicator, to a tick or so.
        EXPECT_NEAR(call.burst1, 2.0, 0.12);
        EXPECT_NEAR(call.pause1, 4.0, 0.12);
        EXPECT_NEAR(call.burst2, 2.0, 0.12);
    }
    EXPECT_EQ(calls[0].done, (std::vector<std::string>{"logged", "notify"}));
    EXPECT_EQ(calls[1].done, std::vector<std::string>{"logged"});
}

// Answer-beep-hangup takes each call after its first burst; an LL call of
// one burst is Private Forwarding's, and starts it; a call that rings
// while it is on starts nothing.
TEST_F(CallReports, AnsweredCallsAndPrivateForwarding) {
    startMonday();
    settings.logMachineCalls = YES;
    settings.answerBeepHangup = YES;
    settings.abhSchedule.day[2] = {540, 570, ""};
    settings.privateForwarding = YES;
    settings.forwardSchedule.day[2] = {540, 570, "555-0100"};
    atSeconds(20, [this] { ports->line().ring({0.4, 0.2, 0.4, 2.0}, 2); });  // SS
    atSeconds(50, [this] { ports->line().ring({2.0, 4.0}, 3); });            // LL
    // Switching forwarding on holds the line until 9:01:31.
    atSeconds(120, [this] { ports->line().ring({2.0, 4.0}, 3); });  // LL, while forwarding is on
    monitorUntil(160);
    const std::vector<dos::CallReport>& calls = recorded().calls;
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].cadence, "SS");
    EXPECT_EQ(calls[0].done, (std::vector<std::string>{"logged", "answer-beep-hangup"}));
    EXPECT_EQ(calls[1].cadence, "LL");
    EXPECT_EQ(calls[1].done, (std::vector<std::string>{"logged", "answer-beep-hangup", "private-forwarding"}));
    EXPECT_EQ(calls[2].done, (std::vector<std::string>{"logged", "answer-beep-hangup"}));
    for (const dos::CallReport& call : calls) {
        EXPECT_EQ(call.rings, 1);
        EXPECT_GE(call.burst1, 0);
        EXPECT_EQ(call.pause1, -1);  // one burst: no pause, no second burst
        EXPECT_EQ(call.burst2, -1);
    }
}

TEST_F(CallReports, CallerIdWithNoCallIsToldOnItsOwn) {
    machine.line.callerId = true;
    startMonday();
    SimCaller stray;
    stray.number = "5550002";
    stray.name = "STRAY";
    SimCaller withheld;
    withheld.withheld = SimCaller::PRIVATE;
    atSeconds(20, [&] { ports->line().sendCallerId(stray); });
    atSeconds(40, [&] { ports->line().ring({2.0, 4.0}, 2, withheld, true); });
    monitorUntil(80);
    const std::vector<dos::CallerReport>& callers = recorded().callers;
    ASSERT_EQ(callers.size(), 2u);
    EXPECT_TRUE(callers[0].withoutCall);
    EXPECT_EQ(callers[0].number, "5550002");
    EXPECT_EQ(callers[0].name, "STRAY");
    // The call's own caller is told while it rings, and goes with its report.
    EXPECT_FALSE(callers[1].withoutCall);
    EXPECT_EQ(callers[1].privacy, "private");
    ASSERT_EQ(recorded().calls.size(), 1u);
    EXPECT_EQ(recorded().calls[0].privacy, "private");
    EXPECT_EQ(recorded().calls[0].done, std::vector<std::string>{});  // the log is off
}

}  // namespace
