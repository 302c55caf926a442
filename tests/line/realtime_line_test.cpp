#include "line/realtime_line.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <fstream>

#include "platform/linux/linux_platform.h"
#include "line/sim_comports.h"
#include "line/line_script.h"
#include "platform/runtime_error.h"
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
        &start).line;
    HandClock hand;
    SimComPorts ports(hand.clock, lineSetupForPort(script, 2));
    scheduleLineEvents(script, hand.clock, ports);
    EXPECT_FALSE(ports.open(1));  // the modem is on the port that named the file
    auto port = ports.open(2);
    ASSERT_TRUE(port);
    port->write("ATE0DT5550000\r");
    hand.micros = 3500000;
    EXPECT_EQ(port->modemStatus() & dos::MODEM_RI, 0);  // off hook: the call does not ring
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
    auto port = openMachineComPort(1);
    ASSERT_TRUE(port);
    port->write("AT\r");
    EXPECT_EQ(port->read(), "AT\r\r\nOK\r\n");
    port->close();
}

TEST_F(SimEnvironmentTest, UnreadableScenarioIsReportedAndThePortIsMissing) {
    writeScenario("bad.scn", "modem COM1\nbogus\n");
    std::string value = "sim:" + path("bad.scn");
    env.set("KORVEL_COM1", value);
    EXPECT_FALSE(openMachineComPort(1));
    EXPECT_EQ(transcriptText(), "09:00:00.000 ERR \"korvel: KORVEL_COM1=" + value +
                                    ": line 2: unknown directive <22>bogus<22>\"\n");
    env.set("KORVEL_COM1", "sim:" + path("none.scn"));
    EXPECT_FALSE(openMachineComPort(1));
}

}  // namespace
