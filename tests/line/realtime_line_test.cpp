#include "line/realtime_line.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>

#include "base/runtime_error.h"
#include "line/line_script.h"
#include "line/sim_comports.h"
#include "platform/linux/linux_platform.h"
#include "tests/support/scoped_env.h"
#include "tests/support/sim_fixture.h"

namespace {

// A real-time line on a clock the test moves by hand.
struct HandClock {
    long long micros = 0;
    RealTimeLineClock clock{[this] { return micros; }};
};

TEST(RealTimeLineClock, DueEventsRunAtTheNextPollEachAtItsOwnTime) {
    HandClock hand;
    std::vector<long long> ranAt;
    hand.clock.at(2000000, [&] { ranAt.push_back(hand.clock.now()); });
    hand.clock.at(1000000, [&] {
        ranAt.push_back(hand.clock.now());
        hand.clock.at(hand.clock.now() + 500000, [&] { ranAt.push_back(hand.clock.now()); });
    });
    hand.micros = 900000;
    hand.clock.catchUp();
    EXPECT_TRUE(ranAt.empty());
    hand.micros = 5000000;
    EXPECT_TRUE(ranAt.empty());  // nothing runs by itself
    hand.clock.catchUp();
    EXPECT_EQ(ranAt, (std::vector<long long>{1000000, 1500000, 2000000}));
    EXPECT_EQ(hand.clock.now(), 5000000);
}

TEST(RealTimeLineClock, APortKnowsWhenItsRingIndicatorCanChangeNext) {
    HandClock hand;
    LineSetup setup = lineSetupForPort(readScript("").line, 1);
    setup.ports.push_back(2);
    SimComPorts ports(hand.clock, setup);
    auto modem = ports.open(1), bare = ports.open(2);
    ASSERT_TRUE(modem && bare);
    EXPECT_EQ(modem->watchRing(false).dueMicros, -1);  // nothing scheduled
    hand.micros = 1000000;
    ports.line().ring({2.0, 4.0}, 1);
    hand.micros = 1250000;
    ComPort::Watch watch = modem->watchRing(false);
    EXPECT_TRUE(watch.known);
    EXPECT_EQ(watch.fd, -1);
    EXPECT_EQ(watch.dueMicros, 0);  // the burst was due at once
    EXPECT_NE(modem->modemStatus() & dos::MODEM_RI, 0);
    EXPECT_EQ(modem->watchRing(true).dueMicros, 1750000);  // its end
    watch = bare->watchRing(false);
    EXPECT_TRUE(watch.known);
    EXPECT_EQ(watch.dueMicros, -1);  // nothing ever rings there
    modem->close();
    bare->close();
}

TEST(RealTimeLineClock, LogsTheLineEventsToAFileAsTheyHappen) {
    std::string path = scratchDirectory("realtime-line-log") + "/LINE.LOG";
    std::ofstream(path) << "an earlier run\n";
    HandClock hand;
    hand.clock.logTo(path, [&hand] { return 9 * 3600000LL + hand.micros / 1000; });
    SimComPorts ports(hand.clock, lineSetupForPort(readScript("").line, 1));
    auto port = ports.open(1);
    ASSERT_TRUE(port);
    port->write("ATE0\r");
    hand.micros = 1500000;
    port->write("ATDT72#5550100\r");
    auto contents = [&path] {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // Written at once, added to what the file held.
    EXPECT_EQ(contents(),
              "an earlier run\n"
              "09:00:00.000 TX \"ATE0<CR>\"\n"
              "09:00:00.000 RX \"ATE0<CR>\"\n"
              "09:00:00.000 RX \"<CR><LF>OK<CR><LF>\"\n"
              "09:00:01.500 TX \"ATDT72#5550100<CR>\"\n"
              "09:00:01.500 HOOK off\n");
    port->close();
}

TEST(RealTimeLine, ScenarioLineRunsLazilyOnPortAccess) {
    SimDateTime start;
    LineScript script = readScript(
                            "cadence US 2 4\n"
                            "busy 555-0000\n"
                            "at +3 call US 1\n"
                            "at +7 dialtone off\n",  // 10 s after the start
                            &start)
                            .line;
    HandClock hand;
    SimComPorts ports(hand.clock, lineSetupForPort(script, 2));
    scheduleLineEvents(script, hand.clock, ports);
    EXPECT_FALSE(ports.open(1));  // the modem is on the port that named the file
    auto port = ports.open(2);
    ASSERT_TRUE(port);
    port->write("ATE0DT5550000\r");
    hand.micros = 3500000;
    EXPECT_EQ(port->modemStatus() & ComPort::MODEM_RI, 0);  // off hook: the call does not ring
    hand.micros = 4700000;
    // The echo, then BUSY after 1 s of dial tone, 7 digits and 2 s of busy tone.
    EXPECT_EQ(port->read(), "ATE0DT5550000\r\r\nBUSY\r\n");
    hand.micros = 12000000;
    port->write("ATDT1\r");
    hand.micros = 17000000;
    EXPECT_EQ(port->read(), "\r\nNO DIALTONE\r\n");
    port->close();
}

// A modem pulled out and plugged back in: a port opened before stays dead,
// and the opening that finds the modem back needs no other poll before it.
TEST(RealTimeLine, AModemPluggedBackInIsFoundAtTheNextOpeningAsAfterPowerUp) {
    SimDateTime start;
    LineScript script = readScript("modem COM2\nat +5 unplug COM2\nat +60 plug COM2\n", &start).line;
    HandClock hand;
    SimComPorts ports(hand.clock, lineSetup(script));
    scheduleLineEvents(script, hand.clock, ports);
    auto before = ports.open(2);
    ASSERT_TRUE(before);
    before->write("ATE0H1\r");  // echo off, off hook
    EXPECT_EQ(before->read(), "ATE0H1\r\r\nOK\r\n");
    hand.micros = 6000000;
    EXPECT_THROW(before->read(), RuntimeError);
    EXPECT_FALSE(ports.open(2));
    hand.micros = 65000000;
    auto after = ports.open(2);
    ASSERT_TRUE(after);
    EXPECT_FALSE(ports.modem(2)->offHook());
    after->write("AT\r");
    EXPECT_EQ(after->read(), "AT\r\r\nOK\r\n");  // the echo is on again
    for (const auto& step : std::vector<std::function<void()>>{[&] { before->read(); }, [&] { before->write("AT\r"); },
                                                               [&] { before->modemStatus(); }})
        EXPECT_THROW(step(), RuntimeError);
    before->close();  // closing the dead port does not hang up the new one
    after->write("ATH1\r");
    EXPECT_TRUE(ports.modem(2)->offHook());
    after->close();
}

class SimEnvironmentTest : public SimTest {
protected:
    ScopedEnv env;
    void writeScenario(const std::string& name, const std::string& text) { writeFile(name, text); }
};

TEST_F(SimEnvironmentTest, ComPortOnTheSimulatedLine) {
    writeScenario("line.scn", "modem COM1\nport COM2\n");
    env.set("KORVEL_COM1", "sim:" + path("line.scn"));
    std::string problem;
    auto port = openMachineComPort(1, problem);
    ASSERT_TRUE(port);
    EXPECT_EQ(problem, "");
    port->write("AT\r");
    EXPECT_EQ(port->read(), "AT\r\r\nOK\r\n");
    port->close();
}

TEST_F(SimEnvironmentTest, UnreadableScenarioIsReportedAndThePortIsMissing) {
    writeScenario("bad.scn", "modem COM1\nbogus\n");
    std::string value = "sim:" + path("bad.scn");
    env.set("KORVEL_COM1", value);
    std::string problem;
    EXPECT_FALSE(openMachineComPort(1, problem));
    EXPECT_EQ(problem, "korvel: KORVEL_COM1=" + value + ": line 2: unknown directive \"bogus\"");
    EXPECT_EQ(transcriptText(), "");  // the caller writes it
    env.set("KORVEL_COM1", "sim:" + path("none.scn"));
    problem.clear();
    EXPECT_FALSE(openMachineComPort(1, problem));
}

}  // namespace
